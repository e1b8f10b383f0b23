// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/StartupNotifier.h"

#include <QAbstractNativeEventFilter>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct xcb_connection_t;

namespace quorandel::ui {

// Startup notification on X11: announces launches to the screen's root window as the protocol's
// ClientMessages ("new:", and "remove:" for a launch that failed), and keeps the time of the user's
// last key or button press in our windows for the ids, so that window managers let an application
// opened right after the user's own action take the focus and keep one opened unattended from taking it.
// Wayland and headless programs have no such notifier; XDG activation tokens are not given.
class X11StartupNotifier final : public QAbstractNativeEventFilter, public platform_linux::StartupNotifier {
public:
    // screen: the number of the screen the program runs on. Needs a QCoreApplication for its filter.
    X11StartupNotifier(xcb_connection_t* connection, int screen);
    ~X11StartupNotifier() override;

    // The notifier on Qt's X connection; none when the program does not run on X11.
    static std::unique_ptr<X11StartupNotifier> forApplication();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    std::uint32_t userTime() override { return userTime_; }
    void announce(const platform_linux::StartupAnnouncement& launch) override;
    void cancel(const std::string& id) override;

private:
    void broadcast(const std::string& message);
    std::string currentDesktop();

    xcb_connection_t* connection_;
    int screen_;
    std::uint32_t root_ = 0;
    std::uint32_t infoBegin_ = 0;
    std::uint32_t info_ = 0;
    std::uint32_t currentDesktop_ = 0;
    std::atomic<std::uint32_t> userTime_{0};
};

} // namespace quorandel::ui
