// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorandel::platform_win32 {

struct DataLocation {
    std::string dataFolder;   // ends with "\"
    std::string settingsFile; // full path
};

// The executable's folder when it holds the executable's settings file ("<executable>.ini": a portable
// copy); otherwise appData\Quorandel\, created here, with "quorandel.ini" in it. Raises when neither can
// be used.
DataLocation resolveDataLocation(const std::string& executable, const std::string& appData);

// The same for this process: its module's path and %APPDATA%.
DataLocation resolveDataLocation();

// Resolves this process's location and hands it to SetDataFolder and SetSettingsFile; every file written
// there from then on is flushed to the disk and replaced in one step (SetFileSync).
void applyDataLocation();

} // namespace quorandel::platform_win32
