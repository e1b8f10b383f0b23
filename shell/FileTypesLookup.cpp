// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/FileTypesLookup.h"

#include "base/Text.h"

#include <algorithm>
#include <set>

namespace quorandel {

// Extensions are read in the order the types give them, and the first spelling seen of each is the
// one kept; later spellings that differ only in case are dropped.
std::vector<std::string> FileTypesLookup::listTypes() const {
    std::vector<std::string> lines;
    std::set<std::string> seen;
    for (const auto& extension : types_.extensions()) {
        // Anything without a leading dot, or a bare ".", is skipped, so no line is empty.
        if (extension.size() < 2 || extension[0] != '.')
            continue;
        auto line = extension.substr(1);
        // The set holds the lowercase form, so after ".txt" an ".TXT" finds its key already there
        // and adds nothing.
        if (seen.insert(asciiLower(line)).second)
            lines.push_back(std::move(line));
    }
    std::sort(lines.begin(), lines.end(),
              [](const std::string& a, const std::string& b) { return lessIgnoringAsciiCase(a, b); });
    return lines;
}

std::vector<VerbCommand> FileTypesLookup::verbCommands(const std::string& fileType) const {
    std::vector<VerbCommand> found;
    const auto className = types_.classOf(fileType);
    if (!className)
        return found;
    for (const auto& verb : types_.verbs(*className)) {
        if (!verb.command)
            continue;
        const auto known = std::find_if(found.begin(), found.end(), [&](const VerbCommand& earlier) {
            return equalsIgnoringAsciiCase(earlier.verb, verb.name);
        });
        // An empty command removes an earlier verb of that name and is otherwise ignored. A
        // replacement keeps the earlier position but takes the new name's spelling.
        if (verb.command->empty()) {
            if (known != found.end())
                found.erase(known);
        } else if (known != found.end()) {
            *known = {verb.name, *verb.command};
        } else {
            found.push_back({verb.name, *verb.command});
        }
    }
    return found;
}

int FileTypesLookup::findType(const std::vector<std::string>& lines, const std::string& text) {
    const auto wanted = asciiLower(text);
    // The prefix pass runs over all lines first, so for "t" in ["bat", "txt"] the result is 1 (a
    // prefix match) rather than 0 (a contains match).
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (startsWithIgnoringAsciiCase(lines[i], text))
            return static_cast<int>(i);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (asciiLower(lines[i]).find(wanted) != std::string::npos)
            return static_cast<int>(i);
    return -1;
}

} // namespace quorandel
