// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quorandel::platform {

// How the system the program is built for writes paths and command lines. The core follows these rules
// instead of its own; each system supplies them in its rules source (platform/posix/ for Linux).

// ---- Paths

// True for a character that ends one name of a path and begins the next.
bool isPathSeparator(char c);
// The root of an absolute path; empty for a relative or blank path.
std::string pathRoot(std::string_view path);
// True when the path is longer than the system takes, as a whole or in one of its names.
bool exceedsPathLimits(std::string_view path);
// True when one name (a file's name without its folder) is longer than a folder of the system takes.
bool exceedsNameLimit(std::string_view name);
// The position of the last separator of path, or std::string_view::npos.
std::size_t lastPathSeparator(std::string_view path);
// folder ending with a separator: one is added when it has none; an empty folder stays empty.
std::string withTrailingSeparator(std::string folder);
// True when a folder could not be reached because the drive or share it lies on is not there (no such
// drive, no medium, a server or a mount gone), not because the folder itself is missing.
bool meansDriveOffline(const std::error_code& error);
// A path held as text (UTF-8 where the system's names are Unicode) as the standard library's path, and
// back. Every file the core opens goes through these: on Windows a narrow path would otherwise pass
// through the ANSI code page and lose every character outside it.
std::filesystem::path nativePath(const std::string& path);
std::string textPath(const std::filesystem::path& path);

// ---- Command lines

// The words a started program receives for a command line. Throws std::runtime_error for a line that
// cannot be split (an unmatched quote).
std::vector<std::string> splitCommandLine(const std::string& line);
// text quoted as one word that splitCommandLine gives back byte for byte.
std::string quoteCommandWord(const std::string& text);

// What a command line template holds at one position, as its user (the meta-variables) sees it.
struct TemplateItem {
    std::size_t length = 0;                          // template characters taken; 0: an ordinary character
    const std::vector<std::string>* words = nullptr; // the words inserted there, or none
    char literal = 0;                                // without words: the one character the item stands for
};

// Copies a command line template, replacing each item that itemAt finds (asked at every position) by
// its text. Inserted words are quoted for the place where they land, so that splitCommandLine gives
// each one back byte for byte: a single word inside the word of the template where it stood, several as
// words of their own. Inserted text is never scanned again.
std::string fillCommandLine(std::string_view commandTemplate,
                            const std::function<TemplateItem(std::string_view, std::size_t)>& itemAt);

// The words a started program receives for the template filled in as fillCommandLine fills it, made in
// one pass over the template: the same words as splitCommandLine(fillCommandLine(…)), without quoting
// the inserted text only to split it again. Throws std::runtime_error for an unmatched quote.
std::vector<std::string>
fillCommandWords(std::string_view commandTemplate,
                 const std::function<TemplateItem(std::string_view, std::size_t)>& itemAt);

} // namespace quorandel::platform
