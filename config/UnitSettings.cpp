/*
 * Holds the program settings as text, one slot per row of a fixed table, filled with that table's
 * defaults at construction. FormCreate reads every row from the profile file and writes it
 * straight back. The accessors look a key up in the same table and then convert or split its text.
 * values_ and table() share one index, so slot i always belongs to row i.
 */
#include "config/UnitSettings.h"

#include "config/UnitDataFolder.h"
#include "config/UnitIniInteger.h"
#include "config/UnitProfileFile.h"

#include <stdexcept>
#include <utility>

namespace quorandel {

const std::vector<TSettings::Entry>& TSettings::table() {
    // The constructors size values_ from this table, so adding a row here also adds its slot.
    static const std::vector<Entry> entries = {
        {"EXECUTE_SETTINGS", "NOLOCK_WAIT_MS", "2000"},
        {"EXECUTE_SETTINGS", "EXECUTE_QUEUE_DELAY", "1000"},
        {"EXECUTE_SETTINGS", "RETRY_TIME_MS", "30000"},
        {"UI_SETTINGS", "DROPDOWN_FILE_TYPES", "*.*|*.jp*g|*.txt|*.exe|*.zip"},
    };
    return entries;
}

TSettings::TSettings() : TSettings(GetSettingsFile()) {}

TSettings::TSettings(std::string path) : path_(std::move(path)) {
    for (const Entry& entry : table())
        values_.emplace_back(entry.defaultValue);
}

void TSettings::FormCreate() {
    // Plain profile rules here, without the definition files' extra quoting. Everything is read before
    // anything is written, so a file that refuses the write still gives every value it holds.
    TProfileFile ini(path_);
    for (std::size_t i = 0; i < table().size(); ++i)
        values_[i] = ini.ReadString(table()[i].section, table()[i].key, values_[i]);
    for (std::size_t i = 0; i < table().size(); ++i)
        ini.WriteString(table()[i].section, table()[i].key, values_[i]);
    ini.UpdateFile();
}

const std::string& TSettings::text(const std::string& key) const {
    // A linear search on the key alone, across all sections; the first row with that key wins.
    for (std::size_t i = 0; i < table().size(); ++i)
        if (key == table()[i].key)
            return values_[i];
    throw std::out_of_range("Unknown setting " + key);
}

int TSettings::integer(const std::string& key) const {
    return StrToInt(text(key));
}

// Any std::exception is wrapped, so an unknown key's std::out_of_range also comes back as a
// runtime_error naming the key and the file.
int TSettings::checkedInteger(const std::string& key) const {
    try {
        return integer(key);
    } catch (const std::exception& e) {
        throw std::runtime_error(key + " in " + path_ + ": " + e.what());
    }
}

int TSettings::interval(const std::string& key) const {
    const int value = checkedInteger(key);
    if (value < 0)
        throw std::runtime_error(key + " in " + path_ + ": " + text(key) +
                                 " is negative; give 0 or more milliseconds");
    return value;
}

std::vector<std::string> TSettings::dropdownFileTypes() const {
    return splitFileTypes(text("DROPDOWN_FILE_TYPES"));
}

std::vector<std::string> splitFileTypes(const std::string& text) {
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    // Example: "a||b|" gives "a", "", "b" and "". A text with no bar gives itself as the only
    // piece.
    std::size_t start = 0;
    for (;;) {
        const auto bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            return parts;
        start = bar + 1;
    }
}

} // namespace quorandel
