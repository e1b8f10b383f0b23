#pragma once

#include <string>
#include <vector>

namespace quorandel {

// The program settings: one table of section, key and default, read from the settings file and written
// back at start-up. Values are held as text; callers convert them when they need them.
class TSettings {
public:
    struct Entry {
        const char* section;
        const char* key;
        const char* defaultValue;
    };
    // In the order they are created in a new file.
    static const std::vector<Entry>& table();

    // Holds the defaults of the settings file at path (GetSettingsFile() when not given).
    TSettings();
    explicit TSettings(std::string path);

    // Reads every setting, keeping its text, and writes it back at once, so a new file gets all of them
    // and a partial one is completed in place; keys it does not declare stay untouched. A refused write
    // raises "Unable to write to <file>"; the values read from the file are kept all the same.
    void FormCreate();

    const std::string& FileName() const { return path_; }
    // The current text of a setting; raises std::out_of_range for a key the table does not hold.
    const std::string& text(const std::string& key) const;
    // The setting through StrToInt: raises "''<text>'' is not a valid integer value".
    int integer(const std::string& key) const;
    // integer(), its error naming the setting and the file: "<key> in <file>: ''<text>'' is not ...".
    int checkedInteger(const std::string& key) const;
    // A timer interval in ms: checkedInteger(), and a negative value is refused with an error naming
    // the setting too.
    int interval(const std::string& key) const;
    // DROPDOWN_FILE_TYPES split at every "|".
    std::vector<std::string> dropdownFileTypes() const;

private:
    std::string path_;
    std::vector<std::string> values_;
};

// Splits at every "|": n bars give n + 1 pieces, empty ones included; an empty text gives none.
std::vector<std::string> splitFileTypes(const std::string& text);

} // namespace quorandel
