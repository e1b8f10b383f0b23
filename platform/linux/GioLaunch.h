// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Result.h"

#include <gio/gdesktopappinfo.h>
#include <string>

namespace quorandel::platform_linux {

// A local file as the URI the launcher takes: every byte of its path kept (a relative path is taken
// from the current folder).
std::string fileUri(const std::string& path);

// Starts a desktop application on one URI through GIO's own launcher, so the desktop entry's Terminal,
// DBusActivatable and StartupNotify keys take effect and a file reaches the application as a URI that
// no name can turn into other words. Nothing is waited for. The child gets default signal
// dispositions, no blocked signal and a process group of its own, as every program we start does. A
// failure carries GIO's own text (see launchError).
platform::Result<void> launchApplication(GDesktopAppInfo* app, const std::string& uri);

// The same for one of the entry's desktop actions. GIO's action launcher takes no file, so an action
// whose Exec takes one runs as the entry with that Exec; an action of a D-Bus activated application
// that takes none is activated over the session bus.
platform::Result<void> launchAction(GDesktopAppInfo* app, const std::string& action, const std::string& uri);

// An action's Exec line; empty when there is none.
std::string actionExec(GDesktopAppInfo* app, const std::string& action);

// A GIO error as a port's error: its message() is GIO's text, and it compares equal to the errno
// condition it stands for (a program not found: ENOENT, refused: EACCES). Takes the error.
std::error_code launchError(GError* error);

} // namespace quorandel::platform_linux
