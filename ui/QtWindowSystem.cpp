#include "ui/QtWindowSystem.h"

#include <QApplication>
#include <QWidget>

namespace quorandel::ui {
namespace {

QWidget* widgetOf(platform::WindowHandle window) {
    return reinterpret_cast<QWidget*>(window);
}

} // namespace

platform::WindowHandle QtWindowSystem::handle(QWidget* window) {
    return reinterpret_cast<platform::WindowHandle>(window);
}

platform::WindowHandle QtWindowSystem::foregroundWindow() {
    return handle(QApplication::activeWindow());
}

void QtWindowSystem::bringWindowToTop(platform::WindowHandle window) {
    if (QWidget* widget = widgetOf(window)) {
        if (widget->isMinimized())
            widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
        widget->raise();
    }
}

void QtWindowSystem::setForegroundWindow(platform::WindowHandle window) {
    if (QWidget* widget = widgetOf(window))
        widget->activateWindow();
}

void forceForeground(QWidget* window) {
    static QtWindowSystem windows;
    static ForegroundRoutines routines(windows);
    routines.forceForeground(QtWindowSystem::handle(window));
}

} // namespace quorandel::ui
