#include "config/DataFolder.h"

#include "platform/PathRules.h"

namespace quorandel {
namespace {

std::string& dataFolder() {
    static std::string folder;
    return folder;
}

std::string& settingsFile() {
    static std::string file;
    return file;
}

} // namespace

void SetDataFolder(const std::string& folder) {
    dataFolder() = platform::withTrailingSeparator(folder);
}

std::string GetDataFolder() {
    return dataFolder();
}

void SetSettingsFile(const std::string& path) {
    settingsFile() = path;
}

std::string GetSettingsFile() {
    return settingsFile();
}

} // namespace quorandel
