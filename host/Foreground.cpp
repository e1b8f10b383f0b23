#include "host/Foreground.h"

namespace quorandel {

bool ForegroundRoutines::attachForegroundInput(platform::WindowHandle foreground) {
    foregroundThread_ = windows_.windowThread(foreground);
    ownThread_ = windows_.currentThread();
    attached_ =
        foregroundThread_ == ownThread_ || windows_.attachThreadInput(foregroundThread_, ownThread_, true);
    return attached_;
}

void ForegroundRoutines::detachForegroundInput() {
    if (foregroundThread_ != ownThread_)
        windows_.attachThreadInput(foregroundThread_, ownThread_, false);
    attached_ = false;
}

bool ForegroundRoutines::forceForeground(platform::WindowHandle window) {
    try {
        if (windows_.foregroundWindow() == window)
            return true;
        platform::WindowHandle foreground = windows_.foregroundWindow();
        if (foreground == 0)
            foreground = windows_.desktopWindow();

        const bool joined = attachForegroundInput(foreground);
        windows_.bringWindowToTop(window);
        windows_.setForegroundWindow(window);
        if (joined)
            detachForegroundInput();
        if (windows_.foregroundWindow() == window)
            return true;

        // One more try with the foreground lock lifted; the user's setting comes back in any case.
        const auto timeout = windows_.foregroundLockTimeout();
        windows_.setForegroundLockTimeout(0);
        try {
            windows_.bringWindowToTop(window);
            windows_.setForegroundWindow(window);
        } catch (...) {
            windows_.setForegroundLockTimeout(timeout);
            throw;
        }
        windows_.setForegroundLockTimeout(timeout);
        return windows_.foregroundWindow() == window;
    } catch (...) {
        // Callers go on whatever happens; a window system that fails leaves the window where it was.
        if (attached_)
            detachForegroundInput();
        return false;
    }
}

} // namespace quorandel
