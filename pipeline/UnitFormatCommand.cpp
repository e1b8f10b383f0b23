/*
 * Turns a watcher's command template into a shell line by replacing %s, %fp and %fn (in any case)
 * with the file's path, folder and name, and %% with a percent sign. substitute scans the template
 * once and tracks whether it stands in plain text, single quotes, double quotes or a comment.
 * render then quotes each value for that place, so a value cannot end a quote or comment early or
 * split into extra words. formatCommand fills the values from one file, and formatBatchCommand
 * from a list.
 */
#include "pipeline/UnitFormatCommand.h"

#include "base/UnitText.h"

#include "pipeline/UnitShellWords.h"

namespace quorandel {
namespace {

enum class Meta { None, Path, Folder, Name, Percent };

struct Values {
    std::vector<std::string> paths; // "%s": one word each
    std::string folder;             // "%fp"
    std::string name;               // "%fn"
    bool replaceName = true;
};

// Reads a meta-variable at i and sets length to its size. With withName false, "%fn" is not
// matched and is copied as plain text. A "%" at the end, or before any other letter, is not a
// meta-variable.
Meta metaAt(const std::string& s, std::size_t i, bool withName, std::size_t& length) {
    if (s[i] != '%' || i + 1 >= s.size())
        return Meta::None;
    const char a = asciiLower(s[i + 1]);
    if (a == '%') {
        length = 2;
        return Meta::Percent;
    }
    if (a == 's') {
        length = 2;
        return Meta::Path;
    }
    if (a != 'f' || i + 2 >= s.size())
        return Meta::None;
    const char b = asciiLower(s[i + 2]);
    length = 3;
    if (b == 'p')
        return Meta::Folder;
    if (b == 'n' && withName)
        return Meta::Name;
    return Meta::None;
}

// Where the scan stands in the template. As in the shell, a "#" starts a comment only at the start
// of a word.
enum class Context { Plain, Single, Double, Comment };

std::string joinWords(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) {
        if (!out.empty())
            out += ' ';
        out += quoteShellWord(w);
    }
    return out;
}

std::string withoutNewLines(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '\n')
            out += c;
    return out;
}

// Renders the words of one meta-variable for the context it stands in; leaves that context as it was.
std::string render(const std::vector<std::string>& words, Context context) {
    // One word goes in as a single shell word: quoted in plain text, escaped inside quotes, and
    // stripped of newlines in a comment so it cannot end the comment.
    if (words.size() == 1) {
        switch (context) {
        case Context::Plain:
            return words.front().empty() ? "''" : quoteShellWord(words.front());
        case Context::Single:
            return escapeForSingleQuotes(words.front());
        case Context::Double:
            return escapeForDoubleQuotes(words.front());
        case Context::Comment:
            return withoutNewLines(words.front());
        }
    }
    // No paths inserts nothing, not even an empty quoted word.
    if (words.empty())
        return {};
    switch (context) {
    case Context::Plain:
        return joinWords(words);
    case Context::Single:
        // Several words inside quotes close the quote, add the words quoted one by one, and reopen
        // it: with paths a and "b c", 'x%sy' becomes 'x'a 'b c''y', which the shell reads as xa
        // and "b cy".
        return "'" + joinWords(words) + "'";
    case Context::Double:
        return "\"" + joinWords(words) + "\"";
    case Context::Comment:
        return withoutNewLines(joinWords(words));
    }
    return {};
}

std::string substitute(const std::string& command, const Values& values) {
    std::string out;
    out.reserve(command.size() + 64);
    Context context = Context::Plain;
    // True while the plain text since the last blank belongs to a word, so a "#" inside that word
    // stays literal.
    bool inWord = false;
    const std::size_t n = command.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t length = 0;
        const Meta meta = metaAt(command, i, values.replaceName, length);
        if (meta == Meta::Percent) {
            // "%%" stands for "%", so that a command can hold the text "%s" itself.
            out += '%';
            // A literal "%" in plain text starts a word, so a "#" right after it is no comment.
            inWord = inWord || context == Context::Plain;
            i += length;
            continue;
        }
        if (meta != Meta::None) {
            std::vector<std::string> single;
            const std::vector<std::string>* words = &single;
            if (meta == Meta::Path)
                words = &values.paths;
            else
                single.push_back(meta == Meta::Folder ? values.folder : values.name);
            const std::string text = render(*words, context);
            out += text;
            // An empty insertion leaves inWord as it was, so with no paths "%s#x" still treats
            // "#x" as a comment.
            if (context == Context::Plain && !text.empty())
                inWord = true;
            i += length;
            continue;
        }
        const char c = command[i];
        std::size_t unused = 0;
        const bool metaNext = i + 1 < n && metaAt(command, i + 1, values.replaceName, unused) != Meta::None;
        switch (context) {
        case Context::Plain:
            if (c == '\\') {
                if (metaNext) {
                    // The backslash would only have escaped the "%"; dropped, it cannot escape our quoting.
                    ++i;
                    continue;
                }
                // A backslash and the next character are copied as a pair, so an escaped quote or
                // "#" does not change the context. A backslash-newline starts no word.
                out += c;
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
            // Inside double quotes only \", \\, \$, \` and backslash-newline are escapes. Those
            // pairs are copied whole so \" does not end the context; any other backslash is copied
            // as a literal.
            if (c == '\\') {
                if (metaNext) {
                    // A literal backslash here; doubled, so it cannot escape the first inserted character.
                    out += "\\\\";
                    ++i;
                    continue;
                }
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
            // A comment ends at the newline, and the next line starts outside any word.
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

} // namespace

// "/tmp/a.txt" gives "/tmp/" with its slash; a name without "/" gives "".
std::string fileFolderPart(const std::string& fullfilename) {
    const auto slash = fullfilename.rfind('/');
    return slash == std::string::npos ? std::string() : fullfilename.substr(0, slash + 1);
}

// "/tmp/a.txt" gives "a.txt"; a path ending in "/" gives "".
std::string fileNamePart(const std::string& fullfilename) {
    const auto slash = fullfilename.rfind('/');
    return slash == std::string::npos ? fullfilename : fullfilename.substr(slash + 1);
}

std::string formatCommand(const std::string& command, const std::string& fullfilename) {
    Values values;
    values.paths.push_back(fullfilename);
    values.folder = fileFolderPart(fullfilename);
    values.name = fileNamePart(fullfilename);
    return substitute(command, values);
}

std::string formatBatchCommand(const std::string& command, const std::vector<std::string>& files) {
    Values values;
    values.paths = files;
    // The batch's %fp is the folder of its last file, and empty with no files; %fn stays as text.
    values.folder = files.empty() ? std::string() : fileFolderPart(files.back());
    values.replaceName = false;
    return substitute(command, values);
}

} // namespace quorandel
