// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/DataFolder.h"

#include "platform/PathRules.h"

namespace quorandel {
namespace {

// Function-local statics, so the path is set up on first use whatever order other files' statics
// start in.
std::string& dataFolder() {
    static std::string folder;
    return folder;
}

std::string& settingsFile() {
    static std::string file;
    return file;
}

} // namespace

void setDataFolderPath(const std::string& folder) {
    // Stored with a trailing separator so callers such as captionToFilename can append a name
    // directly.
    dataFolder() = platform::withTrailingSeparator(folder);
}

std::string dataFolderPath() {
    return dataFolder();
}

void setSettingsFilePath(const std::string& path) {
    settingsFile() = path;
}

// Empty until setSettingsFilePath is called.
std::string settingsFilePath() {
    return settingsFile();
}

} // namespace quorandel
