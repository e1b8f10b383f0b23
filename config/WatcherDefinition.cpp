#include "config/WatcherDefinition.h"

#include "base/Text.h"
#include "config/Captions.h"
#include "config/CatchUpFile.h"
#include "config/FileError.h"
#include "config/IniFile.h"
#include "config/ProfileFile.h"
#include "config/TextEncoding.h"
#include "platform/PathRules.h"

#include <filesystem>

namespace quorandel {
namespace fs = std::filesystem;

namespace {

const char* const kSectionFolder = "FolderInfo";
const char* const kSectionEvent = "Event";
const char* const kSectionAction = "Action";
const char* const kSectionMisc = "Misc";
const char* const kExplorerPrefix = "Explorer: (";
constexpr std::size_t kExplorerPrefixLength = 11;

int validEventIndex(int index) {
    return index >= 0 && index <= 2 ? index : WatcherDefinition::kNone;
}
int validRunModeIndex(int index) {
    return index >= 0 && index <= 1 ? index : WatcherDefinition::kNone;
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
}
void WatcherDefinition::setRunModeIndex(int index) {
    runModeIndex_ = validRunModeIndex(index);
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
    eventIndex_ = validEventIndex(ini.readInteger(kSectionEvent, "cbxEvent", fresh.eventIndex_));
    runModeIndex_ = validRunModeIndex(ini.readInteger(kSectionAction, "cbxAction", fresh.runModeIndex_));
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

std::string WatcherDefinition::notStartedReason() const {
    if (readError_)
        return unreadableFile(filename_, readError_).what();
    const auto missing = missingKeys();
    if (missing.empty())
        return {};
    std::string keys;
    for (std::size_t i = 0; i < missing.size(); ++i)
        keys += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
    return "Not started: " + keys + " missing or empty in " + filename_;
}

void WatcherDefinition::save(const std::string& file) const {
    IniFile ini(file);
    ini.writeString(kSectionFolder, "txtFolder", folder_);
    ini.writeString(kSectionFolder, "cbxType", mask_);
    ini.writeInteger(kSectionEvent, "cbxEvent", eventIndex_);
    ini.writeInteger(kSectionAction, "cbxAction", runModeIndex_);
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
