/*
 * Holds one watcher definition in a profile file: its folder, mask, event, action, command and
 * enabled flag. load fills the fields and remembers the file and folder they came from, and save
 * writes them all. btnSaveClick chooses the file to write, moving the definition to a new name
 * when its folder has changed. duplicate and setActionEnabled build on these, so a definition must
 * be loaded before either is used.
 */
#include "config/UnitWatcherDefinition.h"

#include "base/UnitText.h"
#include "config/UnitCaptions.h"
#include "config/UnitMyIniFile.h"
#include "config/UnitProfileFile.h"
#include "config/UnitTextEncoding.h"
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
// The length of kExplorerPrefix, which ExplorerCommand uses to cut the prefix off the command.
constexpr std::size_t kExplorerPrefixLength = 11;

// An index outside 0..2 becomes kNone, never a value the list cannot show.
int eventIndex(int index) {
    return index >= 0 && index <= 2 ? index : TWatcherDefinition::kNone;
}
int actionIndex(int index) {
    return index >= 0 && index <= 1 ? index : TWatcherDefinition::kNone;
}

bool sameFile(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    std::error_code ec;
    // Names that differ as text can still name one file; a filesystem error counts as different.
    return fs::equivalent(platform::nativePath(a), platform::nativePath(b), ec);
}

} // namespace

void TWatcherDefinition::setCbxEvent(int index) {
    cbxEvent_ = eventIndex(index);
}
void TWatcherDefinition::setCbxAction(int index) {
    cbxAction_ = actionIndex(index);
}

void TWatcherDefinition::load(const std::string& datafile) {
    filename_ = datafile;
    cutKeys_.clear();
    // An empty name starts a new definition. Only the file name, the cut keys and the enabled flag
    // are reset; the other fields keep what they held.
    if (datafile.empty()) {
        fEnabled = true;
        return;
    }
    // A key the file lacks takes the value of a new definition, never the one the previous load left.
    const TWatcherDefinition fresh;
    const TProfileFile ini(datafile);
    const auto readText = [&](const char* section, const char* key, const std::string& defaultValue) {
        bool cut = false;
        std::string value = ini.ReadString(section, key, defaultValue, &cut);
        // Records the key name whenever the reader reports that key as cut.
        if (cut)
            cutKeys_.emplace_back(key);
        return value;
    };
    txtFolder_ = readText(kSectionFolder, "txtFolder", fresh.txtFolder_);
    // Kept as the folder that was loaded, so btnSaveClick can tell whether the folder has changed.
    originalFolder_ = txtFolder_;
    cbxType_ = readText(kSectionFolder, "cbxType", fresh.cbxType_);
    cbxEvent_ = eventIndex(ini.ReadInteger(kSectionEvent, "cbxEvent", fresh.cbxEvent_));
    cbxAction_ = actionIndex(ini.ReadInteger(kSectionAction, "cbxAction", fresh.cbxAction_));
    txtCommand_ = readText(kSectionAction, "txtCommand", fresh.txtCommand_);
    fEnabled = ini.ReadBool(kSectionMisc, "enabled", fresh.fEnabled);
}

std::vector<std::string> TWatcherDefinition::missingKeys() const {
    const auto blank = [](const std::string& value) {
        // Blank means spaces and tabs only; the mask is not checked here.
        return value.find_first_not_of(" \t") == std::string::npos;
    };
    std::vector<std::string> missing;
    if (blank(txtFolder_))
        missing.emplace_back("txtFolder");
    if (blank(txtCommand_))
        missing.emplace_back("txtCommand");
    return missing;
}

void TWatcherDefinition::save(const std::string& file) const {
    TMyINIFile ini(file);
    ini.WriteString(kSectionFolder, "txtFolder", txtFolder_);
    ini.WriteString(kSectionFolder, "cbxType", cbxType_);
    ini.WriteInteger(kSectionEvent, "cbxEvent", cbxEvent_);
    ini.WriteInteger(kSectionAction, "cbxAction", cbxAction_);
    ini.WriteString(kSectionAction, "txtCommand", txtCommand_);
    ini.WriteBool(kSectionMisc, "enabled", fEnabled);
    ini.UpdateFile();
}

std::string TWatcherDefinition::btnSaveClick() {
    std::string retired;
    // A loaded definition whose folder changed leaves its old file behind, and that file is
    // retired once the new one is written.
    if (!filename_.empty() && txtFolder_ != originalFolder_)
        retired = filename_;
    std::string target = retired.empty() ? filename_ : std::string();
    if (target.empty()) {
        // A new name is chosen for a new definition or a moved one. The retired file counts as
        // free, so it may be picked again. Any other name that exists in any form, a dangling link
        // included, is taken.
        target = nextDefinitionFilename(txtFolder_, [&](const std::string& candidate) {
            std::error_code ec;
            const bool exists = fs::exists(fs::symlink_status(platform::nativePath(candidate), ec));
            return exists && !(!retired.empty() && sameFile(candidate, retired));
        });
    }
    // Saving before removing keeps the old file when the save throws. A target that is the retired
    // file itself is not removed after being written.
    const bool retiredIsTarget = !retired.empty() && sameFile(target, retired);
    save(target);
    if (!retired.empty() && !retiredIsTarget) {
        std::error_code ignored;
        fs::remove(platform::nativePath(retired), ignored);
    }
    // From here on, later saves write the same file until the folder changes again.
    filename_ = target;
    originalFolder_ = txtFolder_;
    return target;
}

std::string TWatcherDefinition::duplicate(const std::string& datafile) {
    load(datafile);
    // Without a file name, the save chooses a new one in the same folder and leaves the source
    // untouched.
    filename_.clear();
    return btnSaveClick();
}

void TWatcherDefinition::setActionEnabled(bool enabled) {
    fEnabled = enabled;
    // Writes to the file the last load or save recorded.
    save(filename_);
}

std::string TWatcherDefinition::FileType() const {
    // Example: ".txt" becomes "*.txt", while "*.txt" and "" stay as they are.
    if (!cbxType_.empty() && cbxType_.front() == '.')
        return "*" + cbxType_;
    return cbxType_;
}

bool TWatcherDefinition::IsExplorerCommand() const {
    return startsWithIgnoringAsciiCase(txtCommand_, std::string_view(kExplorerPrefix, kExplorerPrefixLength));
}

std::string TWatcherDefinition::ExplorerCommand() const {
    // Example: "Explorer: (open)" gives "open)", and dropping its last character leaves "open". A
    // command no longer than the prefix gives empty text.
    if (txtCommand_.size() <= kExplorerPrefixLength)
        return {};
    std::string verb = txtCommand_.substr(kExplorerPrefixLength);
    popLastCharacter(verb);
    return verb;
}

} // namespace quorandel
