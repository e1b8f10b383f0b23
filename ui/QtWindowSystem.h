#pragma once

#include "host/Foreground.h"
#include "platform/WindowSystem.h"

class QWidget;

namespace quorandel::ui {

// The foreground routines' window system over Qt: restore, raise, activate. The window manager may
// refuse; nothing system-wide is ever changed (there is no foreground lock to lift).
class QtWindowSystem final : public platform::WindowSystem {
public:
    static platform::WindowHandle handle(QWidget* window);

    platform::WindowHandle foregroundWindow() override;
    platform::WindowHandle desktopWindow() override { return 0; }
    // Every window of the program belongs to the one UI thread.
    platform::WindowThreadId windowThread(platform::WindowHandle) override { return 1; }
    platform::WindowThreadId currentThread() override { return 1; }
    bool attachThreadInput(platform::WindowThreadId, platform::WindowThreadId, bool) override { return true; }
    void bringWindowToTop(platform::WindowHandle window) override;
    void setForegroundWindow(platform::WindowHandle window) override;
    std::uint32_t foregroundLockTimeout() override { return 0; }
    void setForegroundLockTimeout(std::uint32_t) override {}
};

// forceForeground for a widget, through one program-wide set of routines.
void forceForeground(QWidget* window);

} // namespace quorandel::ui
