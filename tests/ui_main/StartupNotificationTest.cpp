// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StartupMessage.h"
#include "ui/X11StartupNotifier.h"

#include <QTest>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

// Handed to posix_spawnp so that Xvfb starts with this process's environment.
extern char** environ;

namespace quorandel::testing {
namespace {

using namespace std::chrono_literals;

// An X server of the test's own, on a free display; none when Xvfb is not installed.
class VirtualXServer {
public:
    // Without a pipe there is nothing to read the display number from, so the server is not
    // started and display() stays empty.
    VirtualXServer() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child keeps only the write end. Its stderr goes to /dev/null so the server's chatter
        // stays out of the test log.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // -displayfd takes the descriptor number as text, and Xvfb picks a free display itself.
        std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen", "0",
                              "640x480x24", "-nolisten",  "tcp",      nullptr};
        // If the spawn fails, pid_ stays 0, the read loop below is skipped and the destructor
        // sends no signal.
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        // Closing the parent's copy of the write end means a server that dies without writing
        // leaves the pipe with no writer, so poll and read end the loop at once instead of waiting
        // the full 30 seconds.
        close(fds[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        // One byte at a time, each with its own 30 s wait, up to the newline. For example "1\n"
        // yields the number "1".
        while (pid_ > 0 && poll(&ready, 1, 30000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        // A number cut short by a timeout or an end of file (c is not '\n') leaves the display
        // empty, so the test skips.
        if (!number.empty() && c == '\n')
            display_ = ":" + number;
    }
    ~VirtualXServer() {
        if (pid_ > 0) {
            // The server is asked to end and then reaped, so no zombie outlives the test.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    VirtualXServer(const VirtualXServer&) = delete;
    VirtualXServer& operator=(const VirtualXServer&) = delete;

    const std::string& display() const { return display_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

// Lets Connection close its xcb connection when the unique_ptr goes.
struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// only_if_exists is 0, so the atom is created if the server does not know it yet. A failed request
// gives no reply, and then the result is 0. The reply is freed with std::free, as xcb replies must
// be.
std::uint32_t internAtom(xcb_connection_t* connection, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : 0;
}

// A client that listens on the root window as launch feedback does, and puts messages back together.
class RootListener {
public:
    // Takes the root of the first screen only, which is the one the Xvfb above has.
    explicit RootListener(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_.get())).data->root;
        begin_ = internAtom(connection_.get(), "_NET_STARTUP_INFO_BEGIN");
        info_ = internAtom(connection_.get(), "_NET_STARTUP_INFO");
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_.get(), root_, XCB_CW_EVENT_MASK, &mask);
        // What a window manager says about the workspace in view.
        const std::uint32_t desktop = 2;
        xcb_change_property(connection_.get(), XCB_PROP_MODE_REPLACE, root_,
                            internAtom(connection_.get(), "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                            &desktop);
        // In effect before anyone sends.
        std::free(
            xcb_get_input_focus_reply(connection_.get(), xcb_get_input_focus(connection_.get()), nullptr));
    }

    // The next complete message; nullopt when none comes within a generous deadline.
    std::optional<std::string> next() {
        // Polls without blocking every 5 ms until a NUL-ended message arrives or 30 s pass.
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
                xcb_poll_for_event(connection_.get()), &std::free);
            if (!event) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            // Bit 0x80 marks events delivered through SendEvent; it is masked off so those client
            // messages still match.
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            if (message->format != 8 || (message->type != begin_ && message->type != info_))
                continue;
            // Pieces are gathered per sending window. A BEGIN piece starts that window's text
            // over, and later INFO pieces append to it.
            std::string& text = partial_[message->window];
            if (message->type == begin_)
                text.clear();
            const char* data = reinterpret_cast<const char*>(message->data.data8);
            // Each piece carries 20 bytes. The first NUL ends the message, for example after 20,
            // 20 and then 5 bytes for a 45-character text.
            const auto* nul = static_cast<const char*>(std::memchr(data, 0, 20));
            text.append(data, nul ? nul - data : 20);
            if (nul) {
                std::string complete = std::move(text);
                partial_.erase(message->window);
                return complete;
            }
        }
        return std::nullopt;
    }

private:
    Connection connection_;
    std::uint32_t root_ = 0;
    std::uint32_t begin_ = 0;
    std::uint32_t info_ = 0;
    std::map<std::uint32_t, std::string> partial_;
};

class StartupNotificationTest : public QObject {
    Q_OBJECT

private slots:
    // A plain token goes out bare. Every other row is wrapped in double quotes, with quotes and
    // backslashes escaped by a backslash, while a tab and UTF-8 bytes stay as they are.
    void valuesAreQuotedWhereTheyWouldNotReadBack_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "viewer-1_TIME0"
                               << "viewer-1_TIME0";
        QTest::newRow("blank") << "Probe Viewer"
                               << "\"Probe Viewer\"";
        QTest::newRow("quotes") << "say \"hi\""
                                << "\"say \\\"hi\\\"\"";
        QTest::newRow("backslash") << "a\\b"
                                   << "\"a\\\\b\"";
        QTest::newRow("tab") << "a\tb"
                             << "\"a\tb\"";
        QTest::newRow("empty") << ""
                               << "\"\"";
        QTest::newRow("equals and UTF-8") << "a=b é"
                                          << "\"a=b é\"";
    }
    void valuesAreQuotedWhereTheyWouldNotReadBack() {
        QFETCH(QString, value);
        QFETCH(QString, written);
        QCOMPARE(
            QString::fromStdString(ui::startupMessage("new", {{"ID", "x"}, {"NAME", value.toStdString()}})),
            "new: ID=x NAME=" + written);
    }

    // Every message ends with a NUL, also one that fills its last piece exactly.
    void piecesEndWithANulAndArePadded() {
        // Lengths on and around multiples of 20. For 20 the expected count is 20/20+1 = 2, the
        // second piece holding only NUL padding; for 19 it is one piece.
        for (const std::size_t length : {0, 1, 19, 20, 21, 39, 40, 57}) {
            const std::string message(length, 'm');
            const auto pieces = ui::startupMessagePieces(message);
            QCOMPARE(pieces.size(), length / 20 + 1);
            std::string joined;
            for (const auto& piece : pieces)
                joined.append(piece.data(), piece.size());
            // After the message bytes, the joined pieces hold nothing but NULs.
            QCOMPARE(joined, message + std::string(joined.size() - length, '\0'));
        }
    }

    // The notifier gets its own connection and screen number 0; the listener has a separate one.
    void theDesktopHearsOfALaunchAndOfItsFailure() {
        VirtualXServer server;
        if (server.display().empty())
            QSKIP("no Xvfb");
        RootListener listener(server.display());
        Connection connection(xcb_connect(server.display().c_str(), nullptr));
        ui::X11StartupNotifier notifier(connection.get(), 0);

        // Many pieces, and values that need quoting.
        const platform_linux::StartupAnnouncement launch{"quorandel-7-host-probe-viewer-3_TIME99",
                                                         "Probe \"Quoted\" Viewer", "probe", "",
                                                         "/data/a b/probe-viewer.desktop"};
        notifier.announce(launch);
        // The empty fourth member of the announcement adds no key to the message.
        QCOMPARE(listener.next(),
                 std::optional<std::string>(
                     "new: ID=quorandel-7-host-probe-viewer-3_TIME99 NAME=\"Probe \\\"Quoted\\\" Viewer\" "
                     "SCREEN=0 "
                     "BIN=probe DESKTOP=2 APPLICATION_ID=\"/data/a b/probe-viewer.desktop\""));
        // A cancellation carries only the ID of the launch.
        notifier.cancel(launch.id);
        QCOMPARE(listener.next(),
                 std::optional<std::string>("remove: ID=quorandel-7-host-probe-viewer-3_TIME99"));

        // The ids carry the time of the user's last press in our windows.
        QCOMPARE(notifier.userTime(), 0u);
        xcb_button_press_event_t press{};
        press.response_type = XCB_BUTTON_PRESS;
        press.time = 123456;
        // Only the button press sets the user time. The later motion event, at 200000, leaves it
        // at 123456.
        notifier.nativeEventFilter("xcb_generic_event_t", &press, nullptr);
        xcb_motion_notify_event_t motion{};
        motion.response_type = XCB_MOTION_NOTIFY;
        motion.time = 200000;
        notifier.nativeEventFilter("xcb_generic_event_t", &motion, nullptr);
        QCOMPARE(notifier.userTime(), 123456u);
    }
};

} // namespace

// Listed under its class name in uiMainTestClasses.
std::unique_ptr<QObject> makeStartupNotificationTest() {
    return std::make_unique<StartupNotificationTest>();
}

} // namespace quorandel::testing

#include "StartupNotificationTest.moc"
