// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/IniFile.h"

namespace quorandel {

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
    for (const char quote : {'"', '\''}) {
        if (!value.empty() && value.front() == quote && value.back() == quote) {
            writeRaw(section, key, quote + value + quote);
            return;
        }
    }
    // The reader trims blanks around a value; inside a pair of quotes they survive (a folder name may
    // well end with a blank on Linux).
    if (!value.empty() &&
        (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' || value.back() == '\t')) {
        writeRaw(section, key, '"' + value + '"');
        return;
    }
    writeRaw(section, key, value);
}

} // namespace quorandel
