/*
 * Splits a command line into words by the shell's quoting rules, and quotes or escapes text so the
 * shell reads it back as one literal word. splitShellWords handles blanks, comments, backslashes
 * and both kinds of quotes, but expands nothing. quoteShellWord leaves words made only of safe
 * characters bare and single-quotes the rest.
 */
#include "pipeline/UnitShellWords.h"

#include <stdexcept>

namespace quorandel {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Characters that never need quoting in an unquoted word, whatever their place. "=", "~" and "#" are
// left out: they mean something to an interactive shell when the line is pasted into a terminal.
bool isPlainWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '/' || c == ',' || c == ':' || c == '@' || c == '%' || c == '+';
}

} // namespace

std::vector<std::string> splitShellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = line[i];
        // A run of blanks ends the current word once; blanks before any word add nothing.
        if (isBlank(c)) {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
            ++i;
        } else if (c == '#' && !inWord) {
            while (i < n && line[i] != '\n')
                ++i;
        } else if (c == '\\') {
            if (i + 1 >= n) {
                // A lone trailing backslash has nothing to escape: keep it.
                word += c;
                inWord = true;
                ++i;
            } else if (line[i + 1] == '\n') {
                // A backslash-newline joins the lines without adding a character or starting a
                // word.
                i += 2;
            } else {
                word += line[i + 1];
                inWord = true;
                i += 2;
            }
        } else if (c == '\'') {
            const std::size_t close = line.find('\'', i + 1);
            if (close == std::string::npos)
                throw std::runtime_error("Unmatched single quote in command line");
            // Everything between single quotes is kept literally, and '' alone still yields an
            // empty word because inWord is set.
            word.append(line, i + 1, close - i - 1);
            inWord = true;
            i = close + 1;
        } else if (c == '"') {
            inWord = true;
            ++i;
            bool closed = false;
            while (i < n) {
                const char d = line[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d == '\\' && i + 1 < n) {
                    const char e = line[i + 1];
                    if (e == '\n') {
                        i += 2;
                        continue;
                    }
                    // Only these four are escaped inside double quotes; a backslash before any
                    // other character is kept with it.
                    if (e == '"' || e == '\\' || e == '$' || e == '`') {
                        word += e;
                        i += 2;
                        continue;
                    }
                }
                word += d;
                ++i;
            }
            if (!closed)
                throw std::runtime_error("Unmatched double quote in command line");
        } else {
            word += c;
            inWord = true;
            ++i;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

std::string quoteShellWord(const std::string& text) {
    // Empty text is never plain, so it becomes '' and still stands as a word.
    bool plain = !text.empty();
    for (char c : text)
        plain = plain && isPlainWordChar(c);
    if (plain)
        return text;
    return "'" + escapeForSingleQuotes(text) + "'";
}

std::string escapeForDoubleQuotes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '"' || c == '$' || c == '`')
            out += '\\';
        out += c;
    }
    return out;
}

std::string escapeForSingleQuotes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Each quote ends the single-quoted run, adds an escaped quote and reopens the run: it's
        // becomes it'\''s, which reads back as it's inside the outer quotes.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out;
}

} // namespace quorandel
