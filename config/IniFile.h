// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/ProfileFile.h"

namespace quorandel {

// The profile file of watcher definitions. Reading strips one pair of matching quotes, so a value that
// already begins and ends with the same quote gets one more pair on writing and reads back unchanged;
// so does a value with blanks at either end, which the reader would otherwise trim.
class IniFile : public ProfileFile {
public:
    using ProfileFile::ProfileFile;

    void writeString(const std::string& section, const std::string& key, const std::string& value) override;
};

} // namespace quorandel
