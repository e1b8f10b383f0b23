// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

namespace quorandel {

class ProfileFile;

// Each setting, by its place in the settings table: those of Settings::table() in their order, then
// those of Settings::optionalTable().
enum class Setting : std::size_t {
    NolockWaitMs,
    ExecuteQueueDelay,
    RetryTimeMs,
    DropdownFileTypes,
    ExecuteQueueMaxWaitMs,
    PollIntervalMs,
    CommandTimeoutMs,
    MaxRunningCommands,
    UpdateUrl,
    CatchUp,
};
inline constexpr std::size_t kSettingCount = static_cast<std::size_t>(Setting::CatchUp) + 1;

// The program settings: one table of section, key and default, read from the settings file, which a
// start completes when it lacks a key. Values are held as text; callers convert them when they need them.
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

    // Reads every setting, keeping its text; writes nothing.
    void load();
    // load(), then adds the lines of the table's keys the file lacks, with their defaults, so a new file
    // gets all of them and a partial one is completed in place. A complete file is not written at all;
    // the lines that are there, keys it does not declare included, stay untouched. A refused write or an
    // unreadable file raises a FileError ("Unable to write to <file>: <why>", "Unable to read <file>:
    // <why>"); the values read from the file are kept all the same.
    void loadAndComplete();

    const std::string& path() const { return path_; }
    // Why the last load could not read an existing file (its defaults apply); empty when it could.
    const std::error_code& readError() const { return readError_; }
    // The current text of a setting.
    const std::string& text(Setting setting) const;
    // The setting through parseStrictInt: raises "''<text>'' is not a valid integer value".
    int integer(Setting setting) const;
    // integer(), its error naming the setting and the file: "<key> in <file>: ''<text>'' is not ...".
    int checkedInteger(Setting setting) const;
    // A timer interval in ms: checkedInteger(), and a negative value is refused with an error naming
    // the setting too.
    int interval(Setting setting) const;
    // The timers a start runs with, checked as a start checks them before any watcher starts (the check
    // mode runs the same): raises the error of the first setting that is no whole number, or an interval
    // that is negative. The unlock wait is only checked: it is read again at each dispatch.
    struct StartTimings {
        long long retryTimeMs;
        long long queueDelayMs;
        long long queueMaxWaitMs;
        long long pollIntervalMs;
        long long commandTimeoutMs;
    };
    StartTimings startTimings() const;
    // DROPDOWN_FILE_TYPES split at every "|".
    std::vector<std::string> dropdownFileTypes() const;

private:
    void loadFrom(const ProfileFile& ini);

    std::string path_;
    std::error_code readError_;
    // Indexed by Setting.
    std::vector<std::string> values_;
};

// Splits at every "|": n bars give n + 1 pieces, empty ones included; an empty text gives none.
std::vector<std::string> splitFileTypes(const std::string& text);

} // namespace quorandel
