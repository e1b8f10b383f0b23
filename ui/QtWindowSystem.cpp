// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QtWindowSystem.h"

#include "host/Foreground.h"

#include <QApplication>
#include <QWidget>

namespace quorandel::ui {
namespace {

// A handle is the QWidget pointer itself; a null handle gives null, and raise and activate then do
// nothing.
QWidget* widgetOf(platform::WindowHandle window) {
    return reinterpret_cast<QWidget*>(window);
}

} // namespace

platform::WindowHandle QtWindowSystem::handle(QWidget* window) {
    return reinterpret_cast<platform::WindowHandle>(window);
}

platform::WindowHandle QtWindowSystem::activeWindow() {
    return handle(QApplication::activeWindow());
}

void QtWindowSystem::raise(platform::WindowHandle window) {
    if (QWidget* widget = widgetOf(window)) {
        // Only the minimized flag is cleared, so a maximized or full-screen window comes back in
        // that state.
        if (widget->isMinimized())
            widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
        widget->raise();
    }
}

void QtWindowSystem::activate(platform::WindowHandle window) {
    if (QWidget* widget = widgetOf(window))
        widget->activateWindow();
}

void forceForeground(QWidget* window) {
    // The class has no fields, so a fresh instance per call serves bringToFront as well as a
    // shared one.
    QtWindowSystem windows;
    bringToFront(windows, QtWindowSystem::handle(window));
}

} // namespace quorandel::ui
