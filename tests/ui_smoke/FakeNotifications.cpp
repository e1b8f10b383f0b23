// SPDX-License-Identifier: GPL-3.0-or-later
// A desktop notification server for the smoke tests: serves org.freedesktop.Notifications on the session
// bus (DBUS_SESSION_BUS_ADDRESS) and appends "summary | body" for each Notify call to the file named by
// its argument. Ends on SIGTERM.
#include "tests/ui_main/FakeNotificationServer.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RECORD-FILE\n", argv[0]);
        return 2;
    }
    quorandel::testing::FakeNotificationServer server(QDBusConnection::sessionBus());
    if (!server.registered()) {
        std::fprintf(stderr, "cannot own org.freedesktop.Notifications\n");
        return 1;
    }
    const QString record = QString::fromLocal8Bit(argv[1]);
    server.onCall = [record](const quorandel::testing::FakeNotificationServer::Call& call) {
        QFile file(record);
        if (file.open(QIODevice::Append))
            file.write((call.summary + " | " + call.body + "\n").toUtf8());
    };
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
