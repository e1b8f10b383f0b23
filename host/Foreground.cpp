// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/Foreground.h"

namespace quorandel {

bool bringToFront(platform::WindowSystem& windows, platform::WindowHandle window) {
    try {
        if (windows.activeWindow() == window)
            return true;
        windows.raise(window);
        windows.activate(window);
        return windows.activeWindow() == window;
    } catch (...) {
        // Callers go on whatever happens; a window system that fails leaves the window where it was.
        return false;
    }
}

} // namespace quorandel
