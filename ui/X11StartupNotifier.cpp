// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/X11StartupNotifier.h"

#include "ui/StartupMessage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace quorandel::ui {
namespace {

// Replies from xcb are allocated with malloc and must be released by the caller, so each one is
// held with std::free as its deleter.
template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

// Only sends the request and returns a cookie without waiting. With only_if_exists set to 0, the
// server creates the atom if it does not exist yet.
xcb_intern_atom_cookie_t askAtom(xcb_connection_t* connection, const char* name) {
    return xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
}

// Blocks until the reply for the cookie arrives. It returns 0 when there is no reply, and a 0 atom
// later makes broadcast or currentDesktop give up.
std::uint32_t atom(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : 0;
}

// The screen number DISPLAY names (":0.1" is screen 1).
int displayScreen() {
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // A null name makes xcb read DISPLAY itself. An unset or unparsable DISPLAY falls back to
    // screen 0.
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    // The parser allocates the host name, which is not needed here.
    std::free(host);
    return screen;
}

} // namespace

X11StartupNotifier::X11StartupNotifier(xcb_connection_t* connection, int screen)
    : connection_(connection), screen_(screen) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Steps through the roots until the wanted screen. A screen number past the last root ends
    // with rem at 0, so root_ stays 0 and nothing is ever broadcast.
    for (int i = 0; i < screen && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem > 0)
        root_ = screens.data->root;
    // All three requests go out before any reply is awaited, so the round trips overlap.
    const auto begin = askAtom(connection_, "_NET_STARTUP_INFO_BEGIN");
    const auto info = askAtom(connection_, "_NET_STARTUP_INFO");
    const auto desktop = askAtom(connection_, "_NET_CURRENT_DESKTOP");
    infoBegin_ = atom(connection_, begin);
    info_ = atom(connection_, info);
    currentDesktop_ = atom(connection_, desktop);
    // From here on every native event passes through nativeEventFilter, which keeps userTime_
    // current.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11StartupNotifier::~X11StartupNotifier() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::unique_ptr<X11StartupNotifier> X11StartupNotifier::forApplication() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<X11StartupNotifier>(x11->connection(), displayScreen());
}

bool X11StartupNotifier::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Masking with 0x7f clears the bit the server sets on events delivered by SendEvent, so
    // synthetic presses count as well.
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
        userTime_ = static_cast<const xcb_key_press_event_t*>(message)->time;
        break;
    case XCB_BUTTON_PRESS:
        userTime_ = static_cast<const xcb_button_press_event_t*>(message)->time;
        break;
    default:
        break;
    }
    // Returning false always lets Qt handle the event as usual; the filter only observes.
    return false;
}

void X11StartupNotifier::announce(const platform_linux::StartupAnnouncement& launch) {
    StartupMessageFields fields{{"ID", launch.id},
                                {"NAME", launch.name},
                                {"SCREEN", std::to_string(screen_)},
                                {"BIN", launch.binary}};
    // ICON and DESKTOP are optional keys, left out rather than sent empty.
    if (!launch.icon.empty())
        fields.emplace_back("ICON", launch.icon);
    if (const std::string desktop = currentDesktop(); !desktop.empty())
        fields.emplace_back("DESKTOP", desktop);
    fields.emplace_back("APPLICATION_ID", launch.applicationId);
    broadcast(startupMessage("new", fields));
}

void X11StartupNotifier::cancel(const std::string& id) {
    // Only the ID is needed to withdraw an earlier "new" message.
    broadcast(startupMessage("remove", {{"ID", id}}));
}

// The workspace the user looks at, where the application should appear; empty without a window manager
// that says.
std::string X11StartupNotifier::currentDesktop() {
    if (root_ == 0 || currentDesktop_ == 0)
        return {};
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, root_, currentDesktop_, XCB_ATOM_CARDINAL, 0, 1),
            nullptr),
        &std::free);
    // One CARDINAL is expected: format 32 and 4 bytes of data. For example, a value of 2 gives
    // "2".
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4)
        return {};
    return std::to_string(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())));
}

// Every client that listens for property changes on the root window receives the pieces; a window of
// our own, made for this message, tells them which pieces belong together.
void X11StartupNotifier::broadcast(const std::string& message) {
    if (root_ == 0 || infoBegin_ == 0 || info_ == 0)
        return;
    // The window is input-only, 1x1 and off screen. Override-redirect keeps the window manager
    // from managing it.
    const xcb_window_t window = xcb_generate_id(connection_);
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, -100, -100, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                      &overrideRedirect);
    bool first = true;
    for (const auto& piece : startupMessagePieces(message)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        // The first piece is typed _NET_STARTUP_INFO_BEGIN and the rest _NET_STARTUP_INFO, so
        // receivers join the pieces sent from the same window.
        event.type = first ? infoBegin_ : info_;
        // The event is zero-initialised, so a short final piece is padded with zero bytes.
        std::memcpy(event.data.data8, piece.data(), piece.size());
        // Sent to the root window with no propagation, and delivered to every client that selects
        // PropertyChange there.
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
        first = false;
    }
    xcb_destroy_window(connection_, window);
    // Nothing here waits for a reply, so the flush is what pushes the queued requests to the
    // server.
    xcb_flush(connection_);
}

} // namespace quorandel::ui
