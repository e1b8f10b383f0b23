// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorandel {

// Where the watcher definition files, the settings file and the diagnostic log live. The program sets
// both at start-up (see platform/linux/DataLocation.h); tests point them at a temporary folder.
void setDataFolderPath(const std::string& folder);
// The data folder, always ending with a separator; empty until setDataFolderPath was called.
std::string dataFolderPath();

void setSettingsFilePath(const std::string& path);
std::string settingsFilePath();

} // namespace quorandel
