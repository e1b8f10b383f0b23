// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorandel::platform_linux {

struct DataLocation {
    std::string dataFolder;   // ends with "/"
    std::string settingsFile; // full path
};

// The executable's folder when it holds the executable's settings file "<executable>.ini" (a portable
// copy: the user put it there); otherwise $XDG_CONFIG_HOME/quorandel/ (~/.config/quorandel/ when the
// variable is unset, empty or relative), created here, with "quorandel.ini" in it. Nothing is created
// beside the executable, and nothing is moved. Raises when no folder can be used.
DataLocation resolveDataLocation(const std::string& executable, const char* xdgConfigHome, const char* home);

// The same for this process: /proc/self/exe and its environment.
DataLocation resolveDataLocation();

// Whether the manual page quorandel(1) is installed with the executable, in <prefix>/share/man/man1/
// beside <prefix>/bin/ (plain or compressed): an installed copy points people at it, as it has no
// README.md beside it.
bool manualPageInstalled(const std::string& executable);
// The same for this process.
bool manualPageInstalled();

// Resolves this process's location and hands it to setDataFolderPath and setSettingsFilePath; every file
// written there from then on is synced to the disk (setFileSync).
void applyDataLocation();

} // namespace quorandel::platform_linux
