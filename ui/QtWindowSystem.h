// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WindowSystem.h"

class QWidget;

namespace quorandel::ui {

// The window system over Qt: restore, raise, activate. The window manager may refuse; nothing
// system-wide is ever changed.
class QtWindowSystem final : public platform::WindowSystem {
public:
    static platform::WindowHandle handle(QWidget* window);

    platform::WindowHandle activeWindow() override;
    void raise(platform::WindowHandle window) override;
    void activate(platform::WindowHandle window) override;
};

// bringToFront for a widget.
void forceForeground(QWidget* window);

} // namespace quorandel::ui
