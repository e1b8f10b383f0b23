#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quorandel {

// Each setting, by its place in the settings table: those of Settings::table() in their order, then
// those of Settings::optionalTable().
enum class Setting : std::size_t {
    NolockWaitMs,
    ExecuteQueueDelay,
    RetryTimeMs,
    DropdownFileTypes,
    ExecuteQueueMaxWaitMs,
    PollIntervalMs,
};
inline constexpr std::size_t kSettingCount = static_cast<std::size_t>(Setting::PollIntervalMs) + 1;

// The program settings: one table of section, key and default, read from the settings file and written
// back at start-up. Values are held as text; callers convert them when they need them.
class Settings {
public:
    struct Entry {
        const char* section;
        const char* key;
        const char* defaultValue;
    };
    // In the order they are created in a new file.
    static const std::vector<Entry>& table();
    // Read with their defaults when present, never written: a new file holds only the table above.
    static const std::vector<Entry>& optionalTable();
    // The entry of a setting, in one of the tables above.
    static const Entry& entry(Setting setting);

    // Holds the defaults of the settings file at path (settingsFilePath() when not given).
    Settings();
    explicit Settings(std::string path);

    // Reads every setting, keeping its text, and writes it back at once, so a new file gets all of them
    // and a partial one is completed in place; keys it does not declare stay untouched. A refused write
    // raises "Unable to write to <file>"; the values read from the file are kept all the same.
    void loadAndComplete();

    const std::string& path() const { return path_; }
    // The current text of a setting.
    const std::string& text(Setting setting) const;
    // The setting through parseStrictInt: raises "''<text>'' is not a valid integer value".
    int integer(Setting setting) const;
    // integer(), its error naming the setting and the file: "<key> in <file>: ''<text>'' is not ...".
    int checkedInteger(Setting setting) const;
    // A timer interval in ms: checkedInteger(), and a negative value is refused with an error naming
    // the setting too.
    int interval(Setting setting) const;
    // DROPDOWN_FILE_TYPES split at every "|".
    std::vector<std::string> dropdownFileTypes() const;

private:
    std::string path_;
    // Indexed by Setting.
    std::vector<std::string> values_;
};

// Splits at every "|": n bars give n + 1 pieces, empty ones included; an empty text gives none.
std::vector<std::string> splitFileTypes(const std::string& text);

} // namespace quorandel
