// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FailureNotifier.h"

#include "FakeNotificationServer.h"
#include "PrivateSessionBus.h"
#include "ui/FailureLogLines.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <optional>

namespace quorandel::testing {
namespace {

// The failure notifications: what reaches a notification server, how often, and the fallbacks.
class FailureNotifierTest : public QObject {
    Q_OBJECT

private:
    // A private dbus-daemon for the suite; its address is empty when the daemon is missing, and
    // initTestCase then skips every test.
    std::unique_ptr<PrivateSessionBus> bus;
    // Two named connections to that bus, so the fake server and the notifier talk as separate
    // clients.
    std::optional<QDBusConnection> serverSide;
    std::optional<QDBusConnection> programSide;
    std::unique_ptr<FakeNotificationServer> server;
    // Fake clock in milliseconds, handed to each notifier; tests move it forward by hand to cross
    // the quiet period.
    qint64 now = 1000;
    QStringList trayMessages;
    bool trayShown = true;

    // Builds a notifier on the given connection, a tray fallback that logs "title | text" and
    // reports whether the tray icon showed it, and the fake clock.
    std::unique_ptr<ui::FailureNotifier> makeNotifier(QDBusConnection connection) {
        return std::make_unique<ui::FailureNotifier>(
            ui::FailureNotifier::Services{connection,
                                          [this](const QString& title, const QString& text) {
                                              if (trayShown)
                                                  trayMessages << title + " | " + text;
                                              return trayShown;
                                          },
                                          [this] { return now; }});
    }

private slots:
    void initTestCase() {
        bus = std::make_unique<PrivateSessionBus>();
        if (bus->address().isEmpty())
            QSKIP("dbus-daemon is not installed (tools/setup.sh installs it)");
        serverSide = QDBusConnection::connectToBus(bus->address(), QStringLiteral("fake-server"));
        programSide = QDBusConnection::connectToBus(bus->address(), QStringLiteral("program"));
        QVERIFY(serverSide->isConnected());
        QVERIFY(programSide->isConnected());
    }
    void init() {
        trayMessages.clear();
        trayShown = true;
        // A new fake server per test, registered on its connection before any report.
        server = std::make_unique<FakeNotificationServer>(*serverSide);
        QVERIFY(server->registered());
    }
    void cleanup() { server.reset(); }
    // The connection objects are dropped before disconnectFromBus by name, and the bus goes last.
    void cleanupTestCase() {
        serverSide.reset();
        programSide.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        bus.reset();
    }

    void atMostOneNotificationAWatcherAMinute() {
        auto notifier = makeNotifier(*programSide);
        QSignalSpy failing(notifier.get(), &ui::FailureNotifier::failingChanged);
        notifier->report("Incoming-1",
                         "cannot start - nosuchprogram '/x/<a>.txt': No such file or directory");
        // D-Bus calls arrive asynchronously, so the count is polled for up to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(server->calls().size(), 1, 20000);
        const auto& first = server->calls().at(0);
        QCOMPARE(first.app, QString("Quorandel"));
        QCOMPARE(first.summary, QString("Quorandel: Incoming-1"));
        // The body may be read as markup; the file name still reads as it is.
        QCOMPARE(first.body,
                 QString("cannot start - nosuchprogram '/x/&lt;a&gt;.txt': No such file or directory"));
        // A "default" action lets a click on the notification come back, as
        // aClickOnTheNotificationAsksForTheLog uses.
        QVERIFY(first.actions.contains("default"));

        // Trace: Incoming-1 is sent at 1000. At 31000 it is held back, but scans, unseen until
        // now, goes out as call two. At 31000 + QuietMs, Incoming-1 goes out again as call three,
        // so the limit is per watcher.
        now += 30000;
        notifier->report("Incoming-1", "exit code 3 - false");
        notifier->report("scans", "The folder is not available: /mnt/scans");
        QTRY_COMPARE_WITH_TIMEOUT(server->calls().size(), 2, 20000);
        QCOMPARE(server->calls().at(1).summary, QString("Quorandel: scans"));
        now += ui::FailureNotifier::QuietMs;
        notifier->report("Incoming-1", "exit code 3 - false");
        QTRY_COMPARE_WITH_TIMEOUT(server->calls().size(), 3, 20000);
        QCOMPARE(server->calls().at(2).body, QString("exit code 3 - false"));
        QVERIFY(trayMessages.isEmpty());

        // Every failure counts for the tray icon, shown or not, until the log is looked at.
        QCOMPARE(notifier->failingWatchers(), QStringList({"Incoming-1", "scans"}));
        // failingChanged fired once per new watcher, not for the repeated Incoming-1 reports;
        // acknowledge empties the list and fires it a third time.
        QCOMPARE(failing.count(), 2);
        notifier->acknowledge();
        QVERIFY(notifier->failingWatchers().isEmpty());
        QCOMPARE(failing.count(), 3);
    }

    void aClickOnTheNotificationAsksForTheLog() {
        auto notifier = makeNotifier(*programSide);
        QSignalSpy wanted(notifier.get(), &ui::FailureNotifier::logRequested);
        notifier->report("photos", "exit code 1 - convert a.jpg");
        QTRY_COMPARE_WITH_TIMEOUT(server->calls().size(), 1, 20000);
        // Another program's notification is not ours.
        server->click(server->calls().at(0).id + 100);
        server->click(server->calls().at(0).id);
        QTRY_COMPARE_WITH_TIMEOUT(wanted.count(), 1, 20000);
        // Waiting a moment and checking again shows that the real click asked only once.
        QTest::qWait(100);
        QCOMPARE(wanted.count(), 1);
    }

    void withoutAServerTheTrayIconSaysIt() {
        // With no fake server on the bus, the report falls back to the tray message, titled
        // "Quorandel: photos".
        server.reset();
        auto notifier = makeNotifier(*programSide);
        notifier->report("photos", "exit code 1 - convert a.jpg");
        QTRY_COMPARE_WITH_TIMEOUT(trayMessages.size(), 1, 20000);
        QCOMPARE(trayMessages.at(0), QString("Quorandel: photos | exit code 1 - convert a.jpg"));

        // No bus at all: straight to the tray icon; and without one, nothing but the failing list.
        auto offline = makeNotifier(QDBusConnection(QStringLiteral("no such connection")));
        offline->report("", "Unable to read /x.qd.ini");
        QCOMPARE(trayMessages.size(), 2);
        QCOMPARE(trayMessages.at(1), QString("Quorandel | Unable to read /x.qd.ini"));
        // A refused tray message is not logged, yet the watcher still joins failingWatchers.
        trayShown = false;
        offline->report("scans", "exit code 2 - scan");
        QCOMPARE(trayMessages.size(), 2);
        QCOMPARE(offline->failingWatchers(), QStringList({"", "scans"}));
    }

    // Each row holds a log line, the watcher that failureInLogEntry should find in it, and the
    // failure text; an empty watcher means no failure is expected.
    void failuresReadFromTheLog_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("watcher");
        QTest::addColumn<QString>("text");
        QTest::newRow("folder gone") << "16:02:03: scans: The folder is not available: /mnt/s (gone)"
                                     << "scans"
                                     << "The folder is not available: /mnt/s (gone)";
        // A 12-hour time with "(x)" before the caption still parses.
        QTest::newRow("no window") << "4:02:03 PM:(x) photos: The folder is not available: /p"
                                   << "photos"
                                   << "The folder is not available: /p";
        // With both "a" and "a: b" known, the longer caption wins.
        QTest::newRow("longest caption") << "16:02:03: a: b: The folder is not available: /x"
                                         << "a: b"
                                         << "The folder is not available: /x";
        // Command failures reach the notifier from the core itself, not through the log.
        QTest::newRow("exit code") << "16:02:03: photos: exit code 2 - convert a.jpg"
                                   << ""
                                   << "";
        // loadMonitor is not among the known names, so no failure is found.
        QTest::newRow("not a watcher") << "16:02:03: loadMonitor: The folder is not available: /x"
                                       << ""
                                       << "";
        QTest::newRow("not a failure") << "16:02:03: photos: value cut to 2047 characters"
                                       << ""
                                       << "";
        // The failure text must follow the caption directly.
        QTest::newRow("failure text elsewhere")
            << "16:02:03: Single Execute - photos: The folder is not available"
            << ""
            << "";
    }
    void failuresReadFromTheLog() {
        QFETCH(QString, entry);
        QFETCH(QString, watcher);
        QFETCH(QString, text);
        const auto failure = ui::failureInLogEntry(entry.toStdString(), {"photos", "scans", "a", "a: b"});
        QCOMPARE(failure.has_value(), !watcher.isEmpty());
        if (failure) {
            QCOMPARE(QString::fromStdString(failure->watcher), watcher);
            QCOMPARE(QString::fromStdString(failure->text), text);
        }
    }
};

} // namespace

std::unique_ptr<QObject> makeFailureNotifierTest() {
    return std::make_unique<FailureNotifierTest>();
}

} // namespace quorandel::testing

#include "FailureNotifierTest.moc"
