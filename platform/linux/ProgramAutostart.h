// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorandel::platform_linux {

// The running program's entry in the desktop session's autostart folder ($XDG_CONFIG_HOME/autostart/).
// It is made from the desktop entry installed with this executable (<prefix>/share/applications/ beside
// <prefix>/bin/), or from the same entry built into the program where none is installed (a build
// folder), and runs this executable.

bool programAutostartEnabled();

// Writes (true) or removes (false) the entry; returns what to tell the user. Raises when it failed.
std::string setProgramAutostart(bool enable);

// The installed entry's text for an executable, or the built-in one.
std::string installedDesktopEntry(const std::string& executable);

} // namespace quorandel::platform_linux
