// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/WatcherDefinition.h"

#include "base/Text.h"
#include "config/Captions.h"
#include "config/CatchUpFile.h"
#include "config/FileError.h"
#include "config/IniFile.h"
#include "config/IniInteger.h"
#include "config/ProfileFile.h"
#include "config/TextEncoding.h"
#include "platform/PathRules.h"

#include <filesystem>
#include <stdexcept>

namespace quorandel {
namespace fs = std::filesystem;

namespace {

const char* const kSectionFolder = "FolderInfo";
const char* const kSectionEvent = "Event";
const char* const kSectionAction = "Action";
const char* const kSectionMisc = "Misc";
const char* const kExplorerPrefix = "Explorer: (";
constexpr std::size_t kExplorerPrefixLength = 11;

constexpr int kLastEventIndex = 2;
constexpr int kLastRunModeIndex = 1;
// A stored value that is no index is quoted in the reason; a very long one only in part.
constexpr std::size_t kShownValueLength = 40;

int validEventIndex(int index) {
    return index >= 0 && index <= kLastEventIndex ? index : WatcherDefinition::kNone;
}
int validRunModeIndex(int index) {
    return index >= 0 && index <= kLastRunModeIndex ? index : WatcherDefinition::kNone;
}

// "cbxEvent must be 0, 1 or 2 (found 7)"
std::string indexProblem(const char* key, int last, const std::string& found) {
    std::string allowed;
    for (int i = 0; i <= last; ++i)
        allowed += (i == 0 ? "" : i == last ? " or " : ", ") + std::to_string(i);
    std::string shown = truncateUtf16(found, kShownValueLength);
    if (shown.size() != found.size())
        shown += "...";
    return std::string(key) + " must be " + allowed + " (found " + shown + ")";
}

bool sameFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    std::error_code ec;
    return fs::equivalent(platform::nativePath(a), platform::nativePath(b), ec);
}

} // namespace

void WatcherDefinition::setEventIndex(int index) {
    eventIndex_ = validEventIndex(index);
    eventFound_ = eventIndex_ == kNone ? std::to_string(index) : std::string();
}
void WatcherDefinition::setRunModeIndex(int index) {
    runModeIndex_ = validRunModeIndex(index);
    runModeFound_ = runModeIndex_ == kNone ? std::to_string(index) : std::string();
}

void WatcherDefinition::load(const std::string& datafile) {
    filename_ = datafile;
    cutKeys_.clear();
    readError_.clear();
    if (datafile.empty()) {
        enabled_ = true;
        return;
    }
    // A key the file lacks takes the value of a new definition, never the one the previous load left.
    const WatcherDefinition fresh;
    const ProfileFile ini(datafile);
    readError_ = ini.readError();
    // A definition's name that leads nowhere is a symbolic link to a file that is not there: listed as a
    // watcher, it is one that cannot be read, not one without keys.
    if (!readError_ && !ini.found()) {
        std::error_code linkError;
        const auto native = platform::nativePath(datafile);
        if (fs::is_symlink(fs::symlink_status(native, linkError))) {
            std::error_code targetError;
            static_cast<void>(fs::status(native, targetError));
            readError_ =
                targetError ? targetError : std::make_error_code(std::errc::no_such_file_or_directory);
        }
    }
    const auto readText = [&](const char* section, const char* key, const std::string& defaultValue) {
        bool cut = false;
        std::string value = ini.readString(section, key, defaultValue, &cut);
        if (cut)
            cutKeys_.emplace_back(key);
        return value;
    };
    folder_ = readText(kSectionFolder, "txtFolder", fresh.folder_);
    originalFolder_ = folder_;
    mask_ = readText(kSectionFolder, "cbxType", fresh.mask_);
    // A key left out (or left empty) takes the value of a new definition; any other value that is not
    // one of the list's indexes selects nothing, and is kept to be named (notStartedReason).
    const auto readIndex = [&](const char* section, const char* key, int defaultValue, int last,
                               std::string& found) {
        found = ini.readString(section, key, {});
        if (found.empty())
            return defaultValue;
        const auto value = parseIniInteger(found);
        if (value && *value >= 0 && *value <= last) {
            found.clear();
            return *value;
        }
        return kNone;
    };
    eventIndex_ = readIndex(kSectionEvent, "cbxEvent", fresh.eventIndex_, kLastEventIndex, eventFound_);
    runModeIndex_ =
        readIndex(kSectionAction, "cbxAction", fresh.runModeIndex_, kLastRunModeIndex, runModeFound_);
    command_ = readText(kSectionAction, "txtCommand", fresh.command_);
    enabled_ = ini.readBool(kSectionMisc, "enabled", fresh.enabled_);
}

std::vector<std::string> WatcherDefinition::missingKeys() const {
    const auto blank = [](const std::string& value) {
        return value.find_first_not_of(" \t") == std::string::npos;
    };
    std::vector<std::string> missing;
    if (blank(folder_))
        missing.emplace_back("txtFolder");
    if (blank(command_))
        missing.emplace_back("txtCommand");
    return missing;
}

std::string WatcherDefinition::commandSplitError() const {
    if (isVerbCommand() || command_.find_first_not_of(" \t") == std::string::npos)
        return {};
    // The words come from the template as the dispatch makes them; inserted file names are always
    // quoted for their place, so only the template's own quotes can be left open.
    try {
        static_cast<void>(platform::splitCommandLine(command_));
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return {};
}

std::string WatcherDefinition::notStartedReason() const {
    if (readError_)
        return unreadableFile(filename_, readError_).what();
    std::vector<std::string> problems;
    if (const auto missing = missingKeys(); !missing.empty()) {
        std::string keys;
        for (std::size_t i = 0; i < missing.size(); ++i)
            keys += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
        problems.push_back("Not started: " + keys + " missing or empty");
    }
    if (eventIndex_ == kNone)
        problems.push_back(indexProblem("cbxEvent", kLastEventIndex, eventFound_));
    if (runModeIndex_ == kNone)
        problems.push_back(indexProblem("cbxAction", kLastRunModeIndex, runModeFound_));
    if (const std::string split = commandSplitError(); !split.empty())
        problems.push_back("txtCommand cannot be split into words (" + split + ")");
    if (problems.empty())
        return {};
    std::string reason;
    for (const auto& problem : problems)
        reason += (reason.empty() ? "" : "; ") + problem;
    return reason + " in " + filename_;
}

void WatcherDefinition::save(const std::string& file) const {
    IniFile ini(file);
    ini.writeString(kSectionFolder, "txtFolder", folder_);
    ini.writeString(kSectionFolder, "cbxType", mask_);
    // A value that is no index is written back as it was found (a duplicate keeps its fault visible).
    ini.writeString(kSectionEvent, "cbxEvent",
                    eventIndex_ == kNone ? eventFound_ : std::to_string(eventIndex_));
    ini.writeString(kSectionAction, "cbxAction",
                    runModeIndex_ == kNone ? runModeFound_ : std::to_string(runModeIndex_));
    ini.writeString(kSectionAction, "txtCommand", command_);
    ini.writeBool(kSectionMisc, "enabled", enabled_);
    ini.save();
}

std::string WatcherDefinition::saveEdit() {
    // What was shown of a file that could not be read is blank: saving it would replace or retire a
    // definition nobody has seen.
    if (readError_)
        throw unreadableFile(filename_, readError_);
    std::string retired;
    if (!filename_.empty() && folder_ != originalFolder_)
        retired = filename_;
    std::string target = retired.empty() ? filename_ : std::string();
    if (target.empty()) {
        target = nextDefinitionFilename(folder_, [&](const std::string& candidate) {
            std::error_code ec;
            const bool exists = fs::exists(fs::symlink_status(platform::nativePath(candidate), ec));
            return exists && !(!retired.empty() && sameFile(candidate, retired));
        });
    }
    const bool retiredIsTarget = !retired.empty() && sameFile(target, retired);
    save(target);
    if (!retired.empty() && !retiredIsTarget) {
        std::error_code ignored;
        fs::remove(platform::nativePath(retired), ignored);
        // What the retired watcher had seen belongs to no watcher any more.
        fs::remove(platform::nativePath(catchUpFilePath(retired)), ignored);
    }
    filename_ = target;
    originalFolder_ = folder_;
    return target;
}

std::string WatcherDefinition::duplicate(const std::string& datafile) {
    load(datafile);
    // A copy of what could not be read would be a blank watcher.
    if (readError_)
        throw unreadableFile(datafile, readError_);
    filename_.clear();
    return saveEdit();
}

void WatcherDefinition::setEnabledAndSave(bool enabled) {
    // The one line changes; every other byte stays, values longer than a load keeps included.
    IniFile ini(filename_);
    ini.writeBool(kSectionMisc, "enabled", enabled);
    ini.save();
    enabled_ = enabled;
}

std::string WatcherDefinition::matchMask() const {
    if (!mask_.empty() && mask_.front() == '.')
        return "*" + mask_;
    return mask_;
}

bool WatcherDefinition::isVerbCommand() const {
    return startsWithIgnoringAsciiCase(command_, std::string_view(kExplorerPrefix, kExplorerPrefixLength));
}

std::string WatcherDefinition::verb() const {
    if (command_.size() <= kExplorerPrefixLength)
        return {};
    std::string verb = command_.substr(kExplorerPrefixLength);
    popLastCharacter(verb);
    return verb;
}

} // namespace quorandel
