#pragma once

#include <string>
#include <vector>

namespace quorandel {

// Splits a command line into words by POSIX shell quoting with no expansion at all: blanks (space, tab,
// new line) separate words; single quotes, double quotes and backslashes quote; a "#" that begins a word
// starts a comment up to the end of the line; backslash-newline joins lines. Variables, globs, pipes and
// redirections are plain text. Throws std::runtime_error on an unmatched quote.
std::vector<std::string> splitShellWords(const std::string& line);

// Quotes text as one word that splitShellWords (and a POSIX shell) gives back byte for byte.
std::string quoteShellWord(const std::string& text);

// Escapes text for the inside of a double-quoted word: \ " $ and ` get a backslash.
std::string escapeForDoubleQuotes(const std::string& text);

// Escapes text for the inside of a single-quoted word: each ' becomes '\'' (close, quote, reopen).
std::string escapeForSingleQuotes(const std::string& text);

} // namespace quorandel
