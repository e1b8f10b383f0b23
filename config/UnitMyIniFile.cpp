/*
 * Writes profile strings, giving a value that is already wrapped in matching quotes one more pair
 * of them.
 */
#include "config/UnitMyIniFile.h"

namespace quorandel {

void TMyINIFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    for (const char quote : {'"', '\''}) {
        // Example: 'a', with its single quotes, is written as ''a''. A lone quote character counts
        // as wrapped too, since it is both first and last.
        if (!value.empty() && value.front() == quote && value.back() == quote) {
            writeRaw(section, key, quote + value + quote);
            return;
        }
    }
    writeRaw(section, key, value);
}

} // namespace quorandel
