// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace quorandel::testing {

// A D-Bus session bus of the test's own (Debian's dbus-daemon), ended with the object.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return;
        process_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        if (!process_.waitForStarted(30000))
            return;
        while (!process_.canReadLine() && process_.waitForReadyRead(30000)) {
        }
        address_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(10000))
            process_.kill();
        process_.waitForFinished(10000);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when no bus could be started.
    const QString& address() const { return address_; }

private:
    QProcess process_;
    QString address_;
};

} // namespace quorandel::testing
