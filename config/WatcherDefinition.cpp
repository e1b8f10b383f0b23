#include "config/WatcherDefinition.h"

#include "base/Text.h"
#include "config/Captions.h"
#include "config/IniFile.h"
#include "config/ProfileFile.h"
#include "config/TextEncoding.h"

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

int eventIndex(int index) {
    return index >= 0 && index <= 2 ? index : WatcherDefinition::kNone;
}
int actionIndex(int index) {
    return index >= 0 && index <= 1 ? index : WatcherDefinition::kNone;
}

bool sameFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec);
}

} // namespace

void WatcherDefinition::setCbxEvent(int index) {
    cbxEvent_ = eventIndex(index);
}
void WatcherDefinition::setCbxAction(int index) {
    cbxAction_ = actionIndex(index);
}

void WatcherDefinition::load(const std::string& datafile) {
    filename_ = datafile;
    cutKeys_.clear();
    if (datafile.empty()) {
        fEnabled = true;
        return;
    }
    // A key the file lacks takes the value of a new definition, never the one the previous load left.
    const WatcherDefinition fresh;
    const ProfileFile ini(datafile);
    const auto readText = [&](const char* section, const char* key, const std::string& defaultValue) {
        bool cut = false;
        std::string value = ini.ReadString(section, key, defaultValue, &cut);
        if (cut)
            cutKeys_.emplace_back(key);
        return value;
    };
    txtFolder_ = readText(kSectionFolder, "txtFolder", fresh.txtFolder_);
    originalFolder_ = txtFolder_;
    cbxType_ = readText(kSectionFolder, "cbxType", fresh.cbxType_);
    cbxEvent_ = eventIndex(ini.ReadInteger(kSectionEvent, "cbxEvent", fresh.cbxEvent_));
    cbxAction_ = actionIndex(ini.ReadInteger(kSectionAction, "cbxAction", fresh.cbxAction_));
    txtCommand_ = readText(kSectionAction, "txtCommand", fresh.txtCommand_);
    fEnabled = ini.ReadBool(kSectionMisc, "enabled", fresh.fEnabled);
}

std::vector<std::string> WatcherDefinition::missingKeys() const {
    const auto blank = [](const std::string& value) {
        return value.find_first_not_of(" \t") == std::string::npos;
    };
    std::vector<std::string> missing;
    if (blank(txtFolder_))
        missing.emplace_back("txtFolder");
    if (blank(txtCommand_))
        missing.emplace_back("txtCommand");
    return missing;
}

void WatcherDefinition::save(const std::string& file) const {
    IniFile ini(file);
    ini.WriteString(kSectionFolder, "txtFolder", txtFolder_);
    ini.WriteString(kSectionFolder, "cbxType", cbxType_);
    ini.WriteInteger(kSectionEvent, "cbxEvent", cbxEvent_);
    ini.WriteInteger(kSectionAction, "cbxAction", cbxAction_);
    ini.WriteString(kSectionAction, "txtCommand", txtCommand_);
    ini.WriteBool(kSectionMisc, "enabled", fEnabled);
    ini.UpdateFile();
}

std::string WatcherDefinition::btnSaveClick() {
    std::string retired;
    if (!filename_.empty() && txtFolder_ != originalFolder_)
        retired = filename_;
    std::string target = retired.empty() ? filename_ : std::string();
    if (target.empty()) {
        target = nextDefinitionFilename(txtFolder_, [&](const std::string& candidate) {
            std::error_code ec;
            const bool exists = fs::exists(fs::symlink_status(candidate, ec));
            return exists && !(!retired.empty() && sameFile(candidate, retired));
        });
    }
    const bool retiredIsTarget = !retired.empty() && sameFile(target, retired);
    save(target);
    if (!retired.empty() && !retiredIsTarget) {
        std::error_code ignored;
        fs::remove(retired, ignored);
    }
    filename_ = target;
    originalFolder_ = txtFolder_;
    return target;
}

std::string WatcherDefinition::duplicate(const std::string& datafile) {
    load(datafile);
    filename_.clear();
    return btnSaveClick();
}

void WatcherDefinition::setActionEnabled(bool enabled) {
    fEnabled = enabled;
    save(filename_);
}

std::string WatcherDefinition::FileType() const {
    if (!cbxType_.empty() && cbxType_.front() == '.')
        return "*" + cbxType_;
    return cbxType_;
}

bool WatcherDefinition::IsExplorerCommand() const {
    return startsWithIgnoringAsciiCase(txtCommand_, std::string_view(kExplorerPrefix, kExplorerPrefixLength));
}

std::string WatcherDefinition::ExplorerCommand() const {
    if (txtCommand_.size() <= kExplorerPrefixLength)
        return {};
    std::string verb = txtCommand_.substr(kExplorerPrefixLength);
    popLastCharacter(verb);
    return verb;
}

} // namespace quorandel
