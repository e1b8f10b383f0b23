#pragma once

#include <string>

namespace quorandel {

// Where the watcher definition files, the settings file and the diagnostic log live. The program sets
// both at start-up (see platform/linux/DataLocation.h); tests point them at a temporary folder.
void SetDataFolder(const std::string& folder);
// The data folder, always ending with a separator; empty until SetDataFolder was called.
std::string GetDataFolder();

void SetSettingsFile(const std::string& path);
std::string GetSettingsFile();

} // namespace quorandel
