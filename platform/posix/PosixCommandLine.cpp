// SPDX-License-Identifier: GPL-3.0-or-later
// Command lines on POSIX systems are split into words by shell quoting with no expansion at all: blanks
// (space, tab, new line) separate words; single quotes, double quotes and backslashes quote; a "#" that
// begins a word starts a comment up to the end of the line; backslash-newline joins lines. Variables,
// globs, pipes and redirections are plain text: whoever wants a shell writes sh -c '…'.
#include "platform/PathRules.h"

#include <stdexcept>

namespace quorandel::platform {
namespace {

// Carriage return and other control characters are not blanks here, so they stay inside a word.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// Characters that never need quoting in an unquoted word, whatever their place. "=", "~" and "#" are
// left out: they mean something to an interactive shell when the line is pasted into a terminal.
bool isPlainWordChar(char c) {
    // Explicit ASCII ranges rather than isalnum, so the set cannot grow with the locale; any other
    // byte, non-ASCII ones included, makes quoteCommandWord quote the word.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == '/' || c == ',' || c == ':' || c == '@' || c == '%' || c == '+';
}

// Escapes text for the inside of a double-quoted word: \ " $ and ` get a backslash.
std::string escapeForDoubleQuotes(const std::string& text) {
    // These are exactly the four characters splitCommandLine unescapes after a backslash inside
    // double quotes, so the escaped text splits back unchanged; for example a"b becomes a\"b.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\' || c == '"' || c == '$' || c == '`')
            out += '\\';
        out += c;
    }
    return out;
}

// Escapes text for the inside of a single-quoted word: each ' becomes '\'' (close, quote, reopen).
std::string escapeForSingleQuotes(const std::string& text) {
    // For example it's becomes it'\''s, and wrapped as 'it'\''s' it splits back to the one word
    // it's, since no blank stands between the pieces.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out;
}

// The quoting state at the current position of a template, followed by fillCommandLine and
// fillCommandWords so an inserted value is rendered or placed for where it stands.
enum class Context { Plain, Single, Double, Comment };

// Each word is quoted on its own and separated by one space; an empty word comes out as '' so it
// still counts as a word when split.
std::string joinWords(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) {
        if (!out.empty())
            out += ' ';
        out += quoteCommandWord(w);
    }
    return out;
}

// A new line would end the comment and turn the rest of the inserted text into command words.
std::string withoutNewLines(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\n')
            out += c;
    return out;
}

// Renders inserted words for the context they stand in; leaves that context as it was.
std::string render(const std::vector<std::string>& words, Context context) {
    // A single word stays inside the quoting the template opened, escaped for it, so it joins the
    // text around it as one word.
    if (words.size() == 1) {
        switch (context) {
        case Context::Plain:
            return words.front().empty() ? "''" : quoteCommandWord(words.front());
        case Context::Single:
            return escapeForSingleQuotes(words.front());
        case Context::Double:
            return escapeForDoubleQuotes(words.front());
        case Context::Comment:
            return withoutNewLines(words.front());
        }
    }
    // No words render as nothing in every context, so an unquoted item with nothing in it adds no
    // word of its own.
    if (words.empty())
        return {};
    // Several words close the quote the template opened, follow as separate quoted words and
    // reopen it; inside 'x … y' the words "a b" and "c" give 'x ''a b' c' y', which splits into "x
    // a b" and "c y".
    switch (context) {
    case Context::Plain:
        return joinWords(words);
    case Context::Single:
        return "'" + joinWords(words) + "'";
    case Context::Double:
        return "\"" + joinWords(words) + "\"";
    case Context::Comment:
        return withoutNewLines(joinWords(words));
    }
    return {};
}

} // namespace

// Any quote starts a word even when it holds nothing, so '' or "" gives an empty word while blanks
// alone give none; a "#" inside a word, as in a#b, is an ordinary character.
std::vector<std::string> splitCommandLine(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = line[i];
        if (isBlank(c)) {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
            ++i;
        } else if (c == '#' && !inWord) {
            // The new line itself is left for the blank branch, which finds no word open.
            while (i < n && line[i] != '\n')
                ++i;
        } else if (c == '\\') {
            if (i + 1 >= n) {
                // A lone trailing backslash has nothing to escape: keep it.
                word += c;
                inWord = true;
                ++i;
            } else if (line[i + 1] == '\n') {
                // Backslash-newline adds nothing and opens no word: a, backslash, new line, b
                // gives ab.
                i += 2;
            } else {
                word += line[i + 1];
                inWord = true;
                i += 2;
            }
        } else if (c == '\'') {
            // Nothing is special inside single quotes, a backslash included, so a single quote
            // cannot appear inside them.
            const std::size_t close = line.find('\'', i + 1);
            if (close == std::string::npos)
                throw std::runtime_error("Unmatched single quote in command line");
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
                // Only these four characters and a new line are escaped inside double quotes;
                // before anything else, and at the very end of the line, the backslash stays as
                // text.
                if (d == '\\' && i + 1 < n) {
                    const char e = line[i + 1];
                    if (e == '\n') {
                        i += 2;
                        continue;
                    }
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

// Empty text is not plain, so it becomes ''; text with any character outside the plain set is
// single-quoted whole, as x=1 becomes 'x=1'.
std::string quoteCommandWord(const std::string& text) {
    bool plain = !text.empty();
    for (char c : text)
        plain = plain && isPlainWordChar(c);
    if (plain)
        return text;
    return "'" + escapeForSingleQuotes(text) + "'";
}

// The template is copied as it is while its quoting is tracked the way splitCommandLine reads it.
// itemAt gives length 0 where nothing begins, a literal when words is null, otherwise words to
// insert; it is asked about a position twice (as look-ahead, then again), so its answer must
// depend only on command and position.
std::string fillCommandLine(std::string_view command,
                            const std::function<TemplateItem(std::string_view, std::size_t)>& itemAt) {
    std::string out;
    out.reserve(command.size() + 64);
    Context context = Context::Plain;
    bool inWord = false;
    const std::size_t n = command.size();
    std::size_t i = 0;
    while (i < n) {
        const TemplateItem item = itemAt(command, i);
        if (item.length != 0 && item.words == nullptr) {
            // The template's own escape for one character: it joins the word like any plain character.
            out += item.literal;
            inWord = inWord || context == Context::Plain;
            i += item.length;
            continue;
        }
        if (item.length != 0) {
            const std::string text = render(*item.words, context);
            out += text;
            // An empty rendering leaves the word state alone, so a "#" right after an empty item
            // still starts a comment when no word was open.
            if (context == Context::Plain && !text.empty())
                inWord = true;
            i += item.length;
            continue;
        }
        const char c = command[i];
        const bool itemNext = i + 1 < n && itemAt(command, i + 1).length != 0;
        switch (context) {
        case Context::Plain:
            if (c == '\\') {
                if (itemNext) {
                    // The backslash would only have escaped the item; dropped, it cannot escape our quoting.
                    ++i;
                    continue;
                }
                out += c;
                // The escaped character is copied with its backslash and skipped, so an escaped
                // quote or "#" never changes the context; backslash-newline opens no word.
                if (i + 1 < n) {
                    out += command[i + 1];
                    inWord = inWord || command[i + 1] != '\n';
                    i += 2;
                } else {
                    inWord = true;
                    ++i;
                }
                continue;
            }
            // A blank ends a word, a "#" at a word's start begins a comment and a quote opens its
            // context, as splitCommandLine reads them.
            if (c == ' ' || c == '\t' || c == '\n')
                inWord = false;
            else if (c == '#' && !inWord)
                context = Context::Comment;
            else {
                inWord = true;
                if (c == '\'')
                    context = Context::Single;
                else if (c == '"')
                    context = Context::Double;
            }
            break;
        case Context::Single:
            if (c == '\'')
                context = Context::Plain;
            break;
        case Context::Double:
            if (c == '\\') {
                if (itemNext) {
                    // A literal backslash here; doubled, so it cannot escape the first inserted character.
                    out += "\\\\";
                    ++i;
                    continue;
                }
                // An escape pair is copied whole so an escaped double quote does not end the
                // context.
                if (i + 1 < n) {
                    const char e = command[i + 1];
                    if (e == '"' || e == '\\' || e == '$' || e == '`' || e == '\n') {
                        out += c;
                        out += e;
                        i += 2;
                        continue;
                    }
                }
            } else if (c == '"') {
                context = Context::Plain;
            }
            break;
        case Context::Comment:
            // The comment ends at the new line, which is copied and leaves no word open.
            if (c == '\n') {
                context = Context::Plain;
                inWord = false;
            }
            break;
        }
        out += c;
        ++i;
    }
    return out;
}

// The same reading as splitCommandLine done on the template itself: inserted words go into the
// list unquoted and items inside a comment are skipped; an unmatched quote is reported only once
// the whole template is read.
std::vector<std::string>
fillCommandWords(std::string_view command,
                 const std::function<TemplateItem(std::string_view, std::size_t)>& itemAt) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    // Inserted words: a single one joins the word where it stands, in any quoting; several are words
    // of their own, the first joining the text before them and the last the text after them.
    const auto insert = [&](const std::vector<std::string>& inserted) {
        // An empty list opens no word, so a bare empty item gives no word while "…" around it
        // still gives one empty word; text pre, the words a, b and c, then text post give prea, b
        // and cpost.
        if (inserted.empty())
            return;
        word += inserted.front();
        inWord = true;
        for (std::size_t k = 1; k < inserted.size(); ++k) {
            words.push_back(std::move(word));
            word = inserted[k];
        }
    };
    Context context = Context::Plain;
    const std::size_t n = command.size();
    std::size_t i = 0;
    while (i < n) {
        const TemplateItem item = itemAt(command, i);
        if (item.length != 0) {
            if (context != Context::Comment) {
                if (item.words == nullptr) {
                    word += item.literal;
                    inWord = true;
                } else {
                    insert(*item.words);
                }
            }
            i += item.length;
            continue;
        }
        const char c = command[i];
        const bool itemNext = i + 1 < n && itemAt(command, i + 1).length != 0;
        switch (context) {
        case Context::Plain:
            if (c == '\\') {
                if (itemNext) {
                    // A backslash right before an item is dropped, as fillCommandLine drops it.
                    ++i;
                } else if (i + 1 >= n) {
                    word += c;
                    inWord = true;
                    ++i;
                } else if (command[i + 1] == '\n') {
                    i += 2;
                } else {
                    word += command[i + 1];
                    inWord = true;
                    i += 2;
                }
                continue;
            }
            if (isBlank(c)) {
                if (inWord) {
                    words.push_back(std::move(word));
                    word.clear();
                    inWord = false;
                }
            } else if (c == '#' && !inWord) {
                context = Context::Comment;
            } else {
                inWord = true;
                if (c == '\'')
                    context = Context::Single;
                else if (c == '"')
                    context = Context::Double;
                else
                    word += c;
            }
            break;
        case Context::Single:
            if (c == '\'')
                context = Context::Plain;
            else
                word += c;
            break;
        case Context::Double:
            if (c == '\\') {
                if (itemNext) {
                    // Kept as text, matching fillCommandLine, which doubles it so its split line
                    // also holds one backslash.
                    word += c;
                    ++i;
                    continue;
                }
                if (i + 1 < n) {
                    const char e = command[i + 1];
                    if (e == '"' || e == '\\' || e == '$' || e == '`' || e == '\n') {
                        // Backslash-newline vanishes; the other four escapes keep only the escaped
                        // character.
                        if (e != '\n')
                            word += e;
                        i += 2;
                        continue;
                    }
                }
                word += c;
            } else if (c == '"') {
                context = Context::Plain;
            } else {
                word += c;
            }
            break;
        case Context::Comment:
            if (c == '\n')
                context = Context::Plain;
            break;
        }
        ++i;
    }
    // A quote still open at the end is an error; a comment may run to the end.
    if (context == Context::Single)
        throw std::runtime_error("Unmatched single quote in command line");
    if (context == Context::Double)
        throw std::runtime_error("Unmatched double quote in command line");
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

} // namespace quorandel::platform
