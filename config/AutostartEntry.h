// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorandel {

// The program's desktop entry id: the installed entry, its icon and the autostart entry carry it.
inline constexpr const char* kDesktopId = "com.dastmoor.Quorandel";

// The folder the desktop session starts entries from: $XDG_CONFIG_HOME/autostart/
// (~/.config/autostart/ when the variable is unset, empty or relative), ending with "/". Raises when
// neither variable gives an absolute folder.
std::string autostartFolder(const char* xdgConfigHome, const char* home);

// A path as one argument of an Exec line, written as the value of a desktop entry: as it is when it holds
// no character the Exec rules reserve, otherwise in double quotes with " ` $ \ escaped; then every "%"
// doubled and every backslash doubled once more for the string value. Raises for a path that no entry
// can hold: one with a control character, or not valid UTF-8.
std::string desktopExecArgument(const std::string& path);

// The autostart entry made from the installed desktop entry: its [Desktop Entry] group, with Exec
// running executable, TryExec naming it (so that a removed program leaves no failing entry) and the keys
// that make desktops start it after their panel and notification area. The installed TryExec, Hidden,
// DBusActivatable, Actions and the entry's other groups are left out.
std::string autostartEntryText(const std::string& installedEntry, const std::string& executable);

// True when the session starts the program: the entry "<kDesktopId>.desktop" (or "quorandel.desktop",
// which earlier versions wrote) is in the folder and not switched off (Hidden=true,
// X-GNOME-Autostart-enabled=false).
bool autostartEnabled(const std::string& folder);

// Writes the entry "<kDesktopId>.desktop" into the folder (created when missing) in one piece, and
// removes "quorandel.desktop", so that the session starts one copy. Raises when the entry cannot be
// written.
void enableAutostart(const std::string& folder, const std::string& entryText);

// Removes both entries. Raises when one stays.
void disableAutostart(const std::string& folder);

} // namespace quorandel
