// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace quorandel::testing {

// A desktop notification server that shows nothing: it records each Notify call and can say that the
// user clicked one. Serves org.freedesktop.Notifications on the connection it is given.
class FakeNotificationServer final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One Notify call as recorded; id is the number Notify returned for it.
    struct Call {
        QString app;
        QString summary;
        QString body;
        QStringList actions;
        uint id = 0;
    };

    // The object path is registered before the service name; registered() reports only whether the
    // name was taken, which fails when another owner already holds it on that bus.
    explicit FakeNotificationServer(QDBusConnection bus) : bus_(bus) {
        bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                            QDBusConnection::ExportAllSlots);
        registered_ = bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    // Releases the name before the object, the reverse of the constructor.
    ~FakeNotificationServer() override {
        bus_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    bool registered() const { return registered_; }

    const QList<Call>& calls() const { return calls_; }
    // Runs after each recorded call.
    std::function<void(const Call&)> onCall;

    // The user clicked the notification id (its default action).
    void click(uint id) {
        // Sends ActionInvoked with the id and the "default" action key as a real server would on a
        // click; the id is not checked against any issued one.
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        bus_.send(signal);
    }

public slots:
    uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int) {
        // Ids are pre-incremented from zero, so the first Notify returns 1 and 0 is never issued.
        calls_.append(Call{app, summary, body, actions, ++lastId_});
        // Runs after the append, so calls() already holds the new entry when onCall sees it.
        if (onCall)
            onCall(calls_.back());
        return lastId_;
    }
    // Advertises action and body support.
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    // Ignored: a closed notification stays in calls().
    void CloseNotification(uint) {}
    // QtDBus sends the non-const reference parameters as extra output arguments, after the
    // returned name.
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("quorandel tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

private:
    QDBusConnection bus_;
    QList<Call> calls_;
    uint lastId_ = 0;
    bool registered_ = false;
};

} // namespace quorandel::testing
