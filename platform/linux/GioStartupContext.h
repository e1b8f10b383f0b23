// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/GioObjects.h"

#include <gio/gdesktopappinfo.h>

namespace quorandel::platform_linux {

// The launch context for starting an application of the desktop entry `entry` (also when its Exec is
// replaced by an action's). An entry with StartupNotify=true gets a startup id of the usual form,
// <program>-<pid>-<host>-<entry>-<counter>_TIME<user time>, which GIO hands to the application as
// DESKTOP_STARTUP_ID, and the installed StartupNotifier announces it; a launch that fails cancels it.
// Without a notifier (Wayland, headless) there is no id, as with a plain context.
GObjectPtr<GAppLaunchContext> makeLaunchContext(GDesktopAppInfo* entry);

} // namespace quorandel::platform_linux
