// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/Settings.h"

#include "config/DataFolder.h"
#include "config/IniInteger.h"
#include "config/ProfileFile.h"

#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace quorandel {

namespace {

// In the order of Setting.
constexpr Settings::Entry kWritten[] = {
    {"EXECUTE_SETTINGS", "NOLOCK_WAIT_MS", "2000"},
    {"EXECUTE_SETTINGS", "EXECUTE_QUEUE_DELAY", "1000"},
    {"EXECUTE_SETTINGS", "RETRY_TIME_MS", "30000"},
    {"UI_SETTINGS", "DROPDOWN_FILE_TYPES", "*.*|*.jp*g|*.txt|*.exe|*.zip"},
};
constexpr Settings::Entry kOptional[] = {
    // The longest a queued file waits for its dispatch while reports keep coming; 0: no limit.
    {"EXECUTE_SETTINGS", "EXECUTE_QUEUE_MAX_WAIT_MS", "30000"},
    // How often a folder on a network file system is compared as a whole; 0: events only.
    {"EXECUTE_SETTINGS", "POLL_INTERVAL_MS", "2000"},
    // The longest a command may run before it is stopped; 0: no limit.
    {"EXECUTE_SETTINGS", "COMMAND_TIMEOUT_MS", "0"},
    // At most this many commands at once; 0: no limit.
    {"EXECUTE_SETTINGS", "MAX_RUNNING_COMMANDS", "0"},
    // The server the update check asks instead of ours; empty: ours.
    {"UI_SETTINGS", "UPDATE_URL", ""},
    // 1: files that arrived while the program was stopped run at its next start; 0: they count as there.
    {"EXECUTE_SETTINGS", "CATCH_UP", "0"},
};

constexpr bool keyed(Setting setting, std::string_view key) {
    const auto i = static_cast<std::size_t>(setting);
    return key == (i < std::size(kWritten) ? kWritten[i] : kOptional[i - std::size(kWritten)]).key;
}
static_assert(std::size(kWritten) + std::size(kOptional) == kSettingCount);
static_assert(keyed(Setting::NolockWaitMs, "NOLOCK_WAIT_MS") &&
              keyed(Setting::ExecuteQueueDelay, "EXECUTE_QUEUE_DELAY") &&
              keyed(Setting::RetryTimeMs, "RETRY_TIME_MS") &&
              keyed(Setting::DropdownFileTypes, "DROPDOWN_FILE_TYPES") &&
              keyed(Setting::ExecuteQueueMaxWaitMs, "EXECUTE_QUEUE_MAX_WAIT_MS") &&
              keyed(Setting::PollIntervalMs, "POLL_INTERVAL_MS") &&
              keyed(Setting::CommandTimeoutMs, "COMMAND_TIMEOUT_MS") &&
              keyed(Setting::MaxRunningCommands, "MAX_RUNNING_COMMANDS") &&
              keyed(Setting::UpdateUrl, "UPDATE_URL") && keyed(Setting::CatchUp, "CATCH_UP"));

} // namespace

const std::vector<Settings::Entry>& Settings::table() {
    static const std::vector<Entry> entries(std::begin(kWritten), std::end(kWritten));
    return entries;
}

const std::vector<Settings::Entry>& Settings::optionalTable() {
    static const std::vector<Entry> entries(std::begin(kOptional), std::end(kOptional));
    return entries;
}

const Settings::Entry& Settings::entry(Setting setting) {
    const auto i = static_cast<std::size_t>(setting);
    return i < table().size() ? table()[i] : optionalTable().at(i - table().size());
}

Settings::Settings() : Settings(settingsFilePath()) {}

Settings::Settings(std::string path) : path_(std::move(path)) {
    for (std::size_t i = 0; i < kSettingCount; ++i)
        values_.emplace_back(entry(static_cast<Setting>(i)).defaultValue);
}

void Settings::load() {
    loadFrom(ProfileFile(path_));
}

void Settings::loadFrom(const ProfileFile& ini) {
    // Plain profile rules here, without the definition files' extra quoting.
    readError_ = ini.readError();
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        const Entry& setting = entry(static_cast<Setting>(i));
        values_[i] = ini.readString(setting.section, setting.key, setting.defaultValue);
    }
}

void Settings::loadAndComplete() {
    // Everything is read before anything is written, so a file that refuses the write still gives every
    // value it holds.
    ProfileFile ini(path_);
    loadFrom(ini);
    // Only missing keys are written: a line that is there stays as it is, a value longer than reading
    // keeps included, and a complete file is not touched at all.
    for (const Entry& setting : table())
        if (!ini.hasKey(setting.section, setting.key))
            ini.writeString(setting.section, setting.key, setting.defaultValue);
    ini.save();
}

const std::string& Settings::text(Setting setting) const {
    return values_.at(static_cast<std::size_t>(setting));
}

int Settings::integer(Setting setting) const {
    return parseStrictInt(text(setting));
}

int Settings::checkedInteger(Setting setting) const {
    try {
        return integer(setting);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string(entry(setting).key) + " in " + path_ + ": " + e.what());
    }
}

int Settings::interval(Setting setting) const {
    const int value = checkedInteger(setting);
    if (value < 0)
        throw std::runtime_error(std::string(entry(setting).key) + " in " + path_ + ": " + text(setting) +
                                 " is negative; give 0 or more milliseconds");
    return value;
}

Settings::StartTimings Settings::startTimings() const {
    StartTimings timings{};
    timings.retryTimeMs = interval(Setting::RetryTimeMs);
    timings.queueDelayMs = interval(Setting::ExecuteQueueDelay);
    timings.queueMaxWaitMs = interval(Setting::ExecuteQueueMaxWaitMs);
    timings.pollIntervalMs = interval(Setting::PollIntervalMs);
    timings.commandTimeoutMs = interval(Setting::CommandTimeoutMs);
    checkedInteger(Setting::NolockWaitMs);
    return timings;
}

std::vector<std::string> Settings::dropdownFileTypes() const {
    return splitFileTypes(text(Setting::DropdownFileTypes));
}

std::vector<std::string> splitFileTypes(const std::string& text) {
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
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
