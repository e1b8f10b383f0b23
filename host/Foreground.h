// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WindowSystem.h"

namespace quorandel {

// Brings one of the program's windows to the front: raises it and asks for the focus. True when it is
// the active window afterwards; never raises, whatever the window system does. UI thread only.
bool bringToFront(platform::WindowSystem& windows, platform::WindowHandle window);

} // namespace quorandel
