// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileTypes.h"

#include <string>
#include <vector>

namespace quorandel {

// One verb of a file type with its command line: the name an "Explorer: (verb)" command uses, and the
// application's command line with %1 for the file.
struct VerbCommand {
    std::string verb;
    std::string command;
    bool operator==(const VerbCommand&) const = default;
};

// The file types browser's lookups, without any window: the extension list, the search in it, and the
// verbs of a file type with their command lines.
class FileTypesLookup {
public:
    explicit FileTypesLookup(platform::FileTypes& types) : types_(types) {}

    // Every extension once (without regard to case), without its leading dot, in alphabetical order.
    std::vector<std::string> listTypes() const;

    // The verbs of fileType (an extension with its dot, or "*") that have a command line, in their order: a
    // verb named again (without regard to case) replaces the earlier one in place, and one given an empty
    // command removes it.
    std::vector<VerbCommand> verbCommands(const std::string& fileType) const;

    // The line a search selects: the first that begins with text, else the first that contains it, both
    // without regard to case; -1 for none.
    static int findType(const std::vector<std::string>& lines, const std::string& text);

private:
    platform::FileTypes& types_;
};

} // namespace quorandel
