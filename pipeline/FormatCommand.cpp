// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/FormatCommand.h"

#include "base/Text.h"
#include "platform/PathRules.h"

namespace quorandel {
namespace {

enum class Meta { None, Path, Folder, Name, Percent };

// The values one substitution inserts. Folder and name are single texts; paths holds one word per
// file.
struct Values {
    std::vector<std::string> paths; // "%s": one word each
    std::string folder;             // "%fp"
    std::string name;               // "%fn"
    // False for a batch run, where metaAt then does not match "%fn", so it stays in the command as
    // typed.
    bool replaceName = true;
};

// Sets length only when it reports a match. "%" as the last character is None. For example, "%FP"
// lowers to 'f' then 'p' and gives Folder with length 3. "%fx", and "%fn" while withName is false,
// give None, so that text is copied unchanged.
Meta metaAt(std::string_view s, std::size_t i, bool withName, std::size_t& length) {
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

// Fills the template through fill (the quoted line, or the words) with the values of the meta-variables.
template <typename Fill> auto substitute(const std::string& command, const Values& values, Fill fill) {
    // Folder and name are wrapped in one-element lists because a TemplateItem points at a list of
    // words. They live until fill returns, which covers every call of the lambda below.
    const std::vector<std::string> folder{values.folder};
    const std::vector<std::string> name{values.name};
    return fill(command, [&](std::string_view text, std::size_t i) {
        std::size_t length = 0;
        switch (metaAt(text, i, values.replaceName, length)) {
        case Meta::None:
            return platform::TemplateItem{};
        case Meta::Percent:
            // "%%" stands for "%", so that a command can hold the text "%s" itself.
            return platform::TemplateItem{length, nullptr, '%'};
        case Meta::Path:
            return platform::TemplateItem{length, &values.paths};
        case Meta::Folder:
            return platform::TemplateItem{length, &folder};
        case Meta::Name:
            return platform::TemplateItem{length, &name};
        }
        // Not reached for any value of Meta; it only gives the lambda a return on every path.
        return platform::TemplateItem{};
    });
}

} // namespace

// "/tmp/a.txt" gives "/tmp/", with the separator kept; "a.txt" gives "".
std::string fileFolderPart(const std::string& fullfilename) {
    const auto slash = platform::lastPathSeparator(fullfilename);
    return slash == std::string::npos ? std::string() : fullfilename.substr(0, slash + 1);
}

// "/tmp/a.txt" gives "a.txt"; a path ending in a separator gives "".
std::string fileNamePart(const std::string& fullfilename) {
    const auto slash = platform::lastPathSeparator(fullfilename);
    return slash == std::string::npos ? fullfilename : fullfilename.substr(slash + 1);
}

namespace {

Values forFile(const std::string& fullfilename) {
    Values values;
    values.paths.push_back(fullfilename);
    values.folder = fileFolderPart(fullfilename);
    values.name = fileNamePart(fullfilename);
    return values;
}

Values forBatch(const std::vector<std::string>& files) {
    Values values;
    values.paths = files;
    // "%fp" of a batch takes the last file's folder; an empty list gives an empty folder, so
    // back() is never called on it.
    values.folder = files.empty() ? std::string() : fileFolderPart(files.back());
    values.replaceName = false;
    return values;
}

} // namespace

// The line and the words come from the same Values and matcher, so they differ only in the fill
// that quotes or splits.
std::string formatCommand(const std::string& command, const std::string& fullfilename) {
    return substitute(command, forFile(fullfilename), platform::fillCommandLine);
}

std::string formatBatchCommand(const std::string& command, const std::vector<std::string>& files) {
    return substitute(command, forBatch(files), platform::fillCommandLine);
}

std::vector<std::string> commandWords(const std::string& command, const std::string& fullfilename) {
    return substitute(command, forFile(fullfilename), platform::fillCommandWords);
}

std::vector<std::string> batchCommandWords(const std::string& command,
                                           const std::vector<std::string>& files) {
    return substitute(command, forBatch(files), platform::fillCommandWords);
}

} // namespace quorandel
