// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/NotificationAreaWatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <xcb/xcb.h>

namespace quorandel::ui {
namespace {

// Bus name whose owner is followed: an owner appearing or going sets statusNotifierWatcher_
// through setStatusNotifierWatcher.
const QString kStatusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");

// libxcb allocates each reply with malloc and leaves it to the caller, so std::free is the
// deleter.
template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

std::uint32_t internAtom(xcb_connection_t* connection, const std::string& name) {
    // Interns with only_if_exists 0 and waits for the answer; a failed request yields 0, which is
    // also XCB_NONE.
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr),
        &std::free);
    return reply ? reply->atom : 0;
}

// The screen number of DISPLAY (":0.1" is screen 1).
int screenNumber() {
    const char* display = std::getenv("DISPLAY");
    const char* dot = display ? std::strrchr(display, '.') : nullptr;
    const char* colon = display ? std::strrchr(display, ':') : nullptr;
    // The dot counts only after the last colon, so ":0.1" gives 1 while "host.lan:0" gives 0 (its
    // dot lies before the colon); an unset DISPLAY gives 0.
    return dot && colon && dot > colon ? std::atoi(dot + 1) : 0;
}

// Adds events to what this client already selects on a window (Qt's own selection stays).
void addEventMask(xcb_connection_t* connection, std::uint32_t window, std::uint32_t events) {
    // The current mask is read first because XCB_CW_EVENT_MASK replaces this client's whole
    // selection; OR-ing your_event_mask keeps what Qt asked for.
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
        &std::free);
    // A vanished window or failed request leaves the mask as it was.
    if (!attributes)
        return;
    const std::uint32_t mask = attributes->your_event_mask | events;
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
}

} // namespace

// The XEmbed side is set up first and works without a session bus; with no bus only XEmbed can
// make present() true.
NotificationAreaWatch::NotificationAreaWatch(QObject* parent) : QObject(parent) {
    watchXembed();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // WatchForOwnerChange reports both arrival and departure; an empty new owner means the name
    // was released.
    serviceWatcher_ =
        new QDBusServiceWatcher(kStatusNotifierWatcher, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(serviceWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                setStatusNotifierWatcher(!owner.isEmpty());
            });
    // Whether it is there already, asked without waiting.
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                       QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"))
        << kStatusNotifierWatcher;
    // Asked asynchronously so the constructor never blocks; only a true answer changes state,
    // since false is already the starting value.
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        // deleteLater, not delete, because the watcher is still inside its finished emission.
        answered->deleteLater();
        const QDBusPendingReply<bool> reply = *answered;
        if (!reply.isError() && reply.value())
            setStatusNotifierWatcher(true);
    });
}

// connection_ stays non-null only when watchXembed installed the filter, so removal is paired with
// installation.
NotificationAreaWatch::~NotificationAreaWatch() {
    if (connection_)
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void NotificationAreaWatch::watchXembed() {
    // Off an X11 platform there is no xcb connection, the XEmbed side stays off and xembedOwner_
    // remains 0.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    connection_ = x11->connection();
    const int number = screenNumber();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Steps to the DISPLAY's screen; asking for screen 2 on a two-screen server runs rem down to
    // 0, and the XEmbed watch is dropped.
    for (int i = 0; i < number && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        connection_ = nullptr;
        return;
    }
    root_ = screens.data->root;
    // One selection per screen, e.g. screen 1 gives "_NET_SYSTEM_TRAY_S1".
    selection_ = internAtom(connection_, "_NET_SYSTEM_TRAY_S" + std::to_string(number));
    manager_ = internAtom(connection_, "MANAGER");
    // A new manager announces itself to the root window with a MANAGER client message.
    addEventMask(connection_, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    QCoreApplication::instance()->installNativeEventFilter(this);
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr),
        &std::free);
    // A failed owner query counts as no owner.
    updateXembedOwner(owner ? owner->owner : 0);
}

// Selecting StructureNotify on the owner makes its DestroyNotify reach nativeEventFilter; the
// flush sends the request at once since no reply is awaited.
void NotificationAreaWatch::updateXembedOwner(std::uint32_t owner) {
    if (owner != 0)
        addEventMask(connection_, owner, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    xcb_flush(connection_);
    // A repeated announcement by the same owner re-selects events but emits nothing.
    if (owner == xembedOwner_)
        return;
    xembedOwner_ = owner;
    emit changed();
}

// The pending answer and the owner-change signal may report the same state; the comparison lets
// changed fire once.
void NotificationAreaWatch::setStatusNotifierWatcher(bool present) {
    if (present == statusNotifierWatcher_)
        return;
    statusNotifierWatcher_ = present;
    emit changed();
}

// Always returns false, so Qt still handles every event it passes through here.
bool NotificationAreaWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !connection_)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks events delivered by SendEvent, as MANAGER announcements are; masking it
    // lets both forms match.
    switch (event->response_type & ~0x80) {
    case XCB_CLIENT_MESSAGE: {
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        // In a MANAGER message data32[1] is the selection atom and data32[2] the new owner window;
        // announcements for other selections are ignored.
        if (client->window == root_ && client->type == manager_ && client->data.data32[1] == selection_)
            updateXembedOwner(client->data.data32[2]);
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (destroyed->window == xembedOwner_ && xembedOwner_ != 0) {
            // Gone; a successor may already hold the selection.
            XcbReply<xcb_get_selection_owner_reply_t> owner(
                xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_),
                                              nullptr),
                &std::free);
            const std::uint32_t next = owner ? owner->owner : 0;
            // If the server still names the destroyed window, it is taken as no owner rather than
            // kept as a stale id.
            updateXembedOwner(next == destroyed->window ? 0 : next);
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace quorandel::ui
