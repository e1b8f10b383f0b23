// SPDX-License-Identifier: GPL-3.0-or-later
// Command lines on Windows are one string that the started program splits itself. The program is the first
// token as CreateProcessW finds it (a double quote toggles quoting, nothing escapes, a blank outside
// quotes ends it); every later word follows the splitting of CommandLineToArgvW and the C runtime: blanks
// (space, tab) separate words outside quotes, a double quote toggles quoting ("" inside quotes is one
// literal quote), 2n backslashes before a quote stand for n backslashes, 2n+1 for n and a literal quote,
// and backslashes anywhere else are plain characters (the path separator). An unclosed quote runs to the
// end of the line, as it does on Windows.
#include "platform/PathRules.h"

namespace quorandel::platform {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Characters after which a word is quoted although the program would split it the same without: blanks,
// quotes, and what a console would read itself when the logged line is pasted into one.
bool needsQuotes(const std::string& text) {
    return text.empty() || text.find_first_of(" \t\n\v\"&|<>^(),;=%!") != std::string::npos;
}

// text for the inside of a quoted argument: a quote becomes \" and the backslashes before it double;
// trailing backslashes double too when a quote follows (closeFollows).
std::string escapeInsideQuotes(const std::string& text, bool closeFollows) {
    std::string out;
    std::size_t backslashes = 0;
    for (const char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            out.append(2 * backslashes + 1, '\\');
            out += '"';
        } else {
            out.append(backslashes, '\\');
            out += c;
        }
        backslashes = 0;
    }
    out.append(closeFollows ? 2 * backslashes : backslashes, '\\');
    return out;
}

// The program token: it cannot hold a quote (no Windows name does) and nothing in it escapes.
std::string quoteProgram(const std::string& text) {
    return needsQuotes(text) ? "\"" + text + "\"" : text;
}

std::size_t trailingBackslashes(const std::string& text) {
    std::size_t n = 0;
    while (n < text.size() && text[text.size() - 1 - n] == '\\')
        ++n;
    return n;
}

// True when the first character of text that is not a backslash is a double quote.
bool reachesQuote(const std::string& text) {
    const auto first = text.find_first_not_of('\\');
    return first != std::string::npos && text[first] == '"';
}

} // namespace

std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n && isBlank(line[i]))
        ++i;
    if (i >= n)
        return words;
    {
        std::string program;
        bool quoted = false;
        for (; i < n; ++i) {
            const char c = line[i];
            if (c == '"')
                quoted = !quoted;
            else if (isBlank(c) && !quoted)
                break;
            else
                program += c;
        }
        words.push_back(std::move(program));
    }
    for (;;) {
        while (i < n && isBlank(line[i]))
            ++i;
        if (i >= n)
            break;
        std::string word;
        bool quoted = false;
        while (i < n) {
            const char c = line[i];
            if (isBlank(c) && !quoted)
                break;
            if (c == '\\') {
                std::size_t end = i;
                while (end < n && line[end] == '\\')
                    ++end;
                const std::size_t count = end - i;
                if (end < n && line[end] == '"') {
                    word.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        word += '"';
                        i = end + 1;
                    } else {
                        i = end;
                    }
                } else {
                    word.append(count, '\\');
                    i = end;
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    word += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            word += c;
            ++i;
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string quoteCommandWord(const std::string& text) {
    if (!needsQuotes(text))
        return text;
    return "\"" + escapeInsideQuotes(text, true) + "\"";
}

std::string fillCommandLine(std::string_view command,
                            const std::function<TemplateItem(std::string_view, std::size_t)>& itemAt) {
    std::string out;
    out.reserve(command.size() + 64);
    bool inProgram = true;
    bool programStarted = false;
    bool quoted = false;
    // The last character written is a double quote that ended a quoted run.
    bool closedQuote = false;
    const std::size_t n = command.size();
    const auto templateQuoteAt = [&](std::size_t pos) {
        return pos < n && command[pos] == '"' && itemAt(command, pos).length == 0;
    };
    std::size_t i = 0;
    while (i < n) {
        const TemplateItem item = itemAt(command, i);
        if (item.length != 0 && item.words == nullptr) {
            out += item.literal;
            closedQuote = false;
            programStarted = true;
            i += item.length;
            continue;
        }
        if (item.length != 0) {
            const std::vector<std::string>& words = *item.words;
            const bool closeFollows = templateQuoteAt(i + item.length);
            std::string text;
            if (inProgram && !words.empty()) {
                text = quoted ? words.front() : quoteProgram(words.front());
                if (words.size() > 1) {
                    // The first file is the program, the others its arguments.
                    for (std::size_t w = 1; w < words.size(); ++w)
                        text += quoted ? "\" \"" + escapeInsideQuotes(words[w],
                                                                      w + 1 == words.size() && closeFollows)
                                       : " " + quoteCommandWord(words[w]);
                    inProgram = false;
                }
                programStarted = true;
            } else if (!words.empty()) {
                for (std::size_t w = 0; w < words.size(); ++w) {
                    const bool last = w + 1 == words.size();
                    if (quoted)
                        text += (w == 0 ? "" : "\" \"") + escapeInsideQuotes(words[w], !last || closeFollows);
                    else
                        text += (w == 0 ? "" : " ") + quoteCommandWord(words[w]);
                }
                if (!quoted && closeFollows)
                    text.append(trailingBackslashes(text), '\\');
            }
            if (!inProgram && !quoted && closedQuote && !text.empty() && text.front() == '"') {
                // A quote opened right where one closed would read as a literal quote (""): the two quoted
                // runs become one, and the backslashes the closing quote had doubled are single again.
                out.pop_back();
                out.resize(out.size() - trailingBackslashes(out) / 2);
                text.erase(0, 1);
            }
            // Backslashes of the template right before the insertion are its own path separators: they
            // must not escape a quote that the insertion begins with.
            if (!inProgram && reachesQuote(text))
                out.append(trailingBackslashes(out), '\\');
            out += text;
            closedQuote = !inProgram && !quoted && !text.empty() && text.back() == '"';
            i += item.length;
            continue;
        }
        const char c = command[i];
        closedQuote = !inProgram && c == '"' && quoted && !templateQuoteAt(i + 1);
        if (inProgram) {
            if (c == '"')
                quoted = !quoted;
            else if (isBlank(c) && !quoted && programStarted)
                inProgram = false;
            programStarted = programStarted || !isBlank(c);
            out += c;
            ++i;
            continue;
        }
        if (c == '\\') {
            std::size_t end = i;
            while (end < n && command[end] == '\\' && itemAt(command, end).length == 0)
                ++end;
            const bool escapesQuote = templateQuoteAt(end) && (end - i) % 2 == 1;
            out.append(command.substr(i, end - i));
            i = end;
            if (escapesQuote) {
                out += '"';
                ++i;
            }
            continue;
        }
        if (c == '"') {
            if (quoted && templateQuoteAt(i + 1)) {
                out += "\"\"";
                i += 2;
                continue;
            }
            quoted = !quoted;
        }
        out += c;
        ++i;
    }
    return out;
}

std::vector<std::string>
fillCommandWords(std::string_view commandTemplate,
                 const std::function<TemplateItem(std::string_view, std::size_t)>& itemAt) {
    // A Windows command line is one string the program splits itself: its words are those of the line.
    return splitCommandLine(fillCommandLine(commandTemplate, itemAt));
}

} // namespace quorandel::platform
