#pragma once

#include "platform/FileTypes.h"

#include <string>
#include <vector>

namespace quorandel {

// The file types browser's lookups, without any window: the extension list, the search in it, and the
// verbs of a file type as verb=command lines.
class FileTypesLookup {
public:
    explicit FileTypesLookup(platform::FileTypes& types) : types_(types) {}

    // Every extension once (without regard to case), without its leading dot, in alphabetical order.
    std::vector<std::string> listTypes() const;

    // Adds to sl the verb=command lines of fileType (an extension with its dot, or "*"): a name already
    // in sl (without regard to case) has its line replaced in place, an empty command removes the line,
    // a verb without a command is skipped.
    void getCommands(const std::string& fileType, std::vector<std::string>& sl) const;

    // The line a search selects: the first that begins with text, else the first that contains it, both
    // without regard to case; -1 for none.
    static int findType(const std::vector<std::string>& lines, const std::string& text);

private:
    platform::FileTypes& types_;
};

} // namespace quorandel
