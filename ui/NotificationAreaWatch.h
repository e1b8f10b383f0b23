// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <cstdint>

struct xcb_connection_t;
class QDBusServiceWatcher;

namespace quorandel::ui {

// Whether the desktop has a notification area, watched rather than asked: the XEmbed manager selection
// of the X screen and the StatusNotifierWatcher's name on the session bus. It makes no tray call itself:
// Qt decides at its first one whether the D-Bus tray exists and never again, so the tray icon must wait
// until an area is there. An idle program makes no wake-ups for it.
class NotificationAreaWatch final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit NotificationAreaWatch(QObject* parent = nullptr);
    ~NotificationAreaWatch() override;

    bool present() const { return xembedOwner_ != 0 || statusNotifierWatcher_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void changed();

private:
    void watchXembed();
    // Looks the selection owner up again and follows its window's end.
    void updateXembedOwner(std::uint32_t owner);
    void setStatusNotifierWatcher(bool present);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t selection_ = 0;
    std::uint32_t manager_ = 0;
    std::uint32_t xembedOwner_ = 0;
    bool statusNotifierWatcher_ = false;
    QDBusServiceWatcher* serviceWatcher_ = nullptr;
};

} // namespace quorandel::ui
