#pragma once

#include "platform/WindowSystem.h"

namespace quorandel {

// Brings the program's own windows to the front despite the window system's foreground lock.
// One object for the program; UI thread only.
class ForegroundRoutines {
public:
    explicit ForegroundRoutines(platform::WindowSystem& windows) : windows_(windows) {}
    ForegroundRoutines(const ForegroundRoutines&) = delete;
    ForegroundRoutines& operator=(const ForegroundRoutines&) = delete;

    // Makes window the foreground window; true when it is in front afterwards. Never raises.
    bool forceForeground(platform::WindowHandle window);

    // Joins the input state of foreground's thread and the calling thread; true when joined or when
    // both are one thread.
    bool attachForegroundInput(platform::WindowHandle foreground);
    // Undoes the last attachForegroundInput.
    void detachForegroundInput();

    bool attached() const { return attached_; }

private:
    platform::WindowSystem& windows_;
    bool attached_ = false;
    platform::WindowThreadId foregroundThread_ = 0;
    platform::WindowThreadId ownThread_ = 0;
};

} // namespace quorandel
