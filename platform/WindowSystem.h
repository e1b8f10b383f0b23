#pragma once

#include <cstdint>

namespace quorandel::platform {

// A top-level window of the desktop; 0 is no window.
using WindowHandle = std::uintptr_t;
// The thread that owns a window's input state.
using WindowThreadId = std::uint64_t;

// The window system's foreground control, as the foreground routines need it. UI thread only.
class WindowSystem {
public:
    WindowSystem() = default;
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;
    virtual ~WindowSystem() = default;

    // The window the user works with now, or 0.
    virtual WindowHandle foregroundWindow() = 0;
    virtual WindowHandle desktopWindow() = 0;
    virtual WindowThreadId windowThread(WindowHandle window) = 0;
    virtual WindowThreadId currentThread() = 0;
    // Joins (attach true) or separates the input state of two threads; true on success.
    virtual bool attachThreadInput(WindowThreadId attaching, WindowThreadId attachedTo, bool attach) = 0;
    virtual void bringWindowToTop(WindowHandle window) = 0;
    // A request: the window system may refuse it.
    virtual void setForegroundWindow(WindowHandle window) = 0;
    // How long after user input other programs may not take the foreground, in milliseconds.
    virtual std::uint32_t foregroundLockTimeout() = 0;
    virtual void setForegroundLockTimeout(std::uint32_t milliseconds) = 0;
};

} // namespace quorandel::platform
