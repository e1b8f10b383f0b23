// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace quorandel::platform {

// A top-level window of the desktop; 0 is no window.
using WindowHandle = std::uintptr_t;

// What bringing one of the program's windows to the front needs of the window system. Each system does
// it its own way (a system that guards the foreground against other programs lifts that guard here);
// the window system may refuse. UI thread only.
class WindowSystem {
public:
    WindowSystem() = default;
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;
    virtual ~WindowSystem() = default;

    // The window the user works with now, or 0.
    virtual WindowHandle activeWindow() = 0;
    // Restores the window when it is minimised and puts it above the others.
    virtual void raise(WindowHandle window) = 0;
    // Asks for the window to take the keyboard focus.
    virtual void activate(WindowHandle window) = 0;
};

} // namespace quorandel::platform
