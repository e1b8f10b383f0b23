// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FailureNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>

namespace quorandel::ui {
namespace {

// These are the service, object path and interface that the freedesktop notification specification
// defines.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The key of the notification's one action. The specification treats "default" as the action
// invoked by clicking the notification body.
const QString kOpenLog = QStringLiteral("default");

// The timer is started on the first call, so values count from then; only differences between
// calls are used.
qint64 steadyNowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

} // namespace

// The signals are subscribed only on a connected bus. Without one, notify() sends everything to
// the tray instead.
FailureNotifier::FailureNotifier(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    if (!services_.nowMs)
        services_.nowMs = steadyNowMs;
    if (services_.bus.isConnected()) {
        services_.bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                              SLOT(onActionInvoked(uint, QString)));
        services_.bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                              SLOT(onNotificationClosed(uint, uint)));
    }
}

// A watcher joins failing_ only once, and failingChanged is emitted only on that join. Messages
// are throttled separately from that. For example, reports at 0, 30000 and 60000 ms show at 0 and
// 60000, since 60000 - 0 is not below QuietMs. acknowledge() does not reset this timing.
void FailureNotifier::report(const QString& watcher, const QString& text) {
    if (!failing_.contains(watcher)) {
        failing_.append(watcher);
        emit failingChanged();
    }
    const qint64 now = services_.nowMs();
    const auto last = lastShown_.constFind(watcher);
    if (last != lastShown_.cend() && now - *last < QuietMs)
        return;
    lastShown_.insert(watcher, now);
    // The text is the log line as it was written; only the title follows the language.
    notify(watcher.isEmpty() ? QStringLiteral("Quorandel") : tr("Quorandel: %1").arg(watcher), text);
}

void FailureNotifier::acknowledge() {
    if (failing_.isEmpty())
        return;
    failing_.clear();
    emit failingChanged();
}

void FailureNotifier::notify(const QString& title, const QString& text) {
    if (!services_.bus.isConnected()) {
        if (services_.trayMessage)
            services_.trayMessage(title, text);
        return;
    }
    // The arguments follow the Notify signature in order: application name, replaces id 0 (a new
    // notification), icon, summary, body, action key and label pairs, hints, and an expiry of -1
    // (the server's default).
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Servers may read the body as markup: a file name is shown as the text it is.
    call << QStringLiteral("Quorandel") << uint(0) << QStringLiteral("dialog-error") << title
         << text.toHtmlEscaped() << QStringList{kOpenLog, tr("Open the log")}
         << QVariantMap{{QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)},
                        {QStringLiteral("category"), QStringLiteral("transfer.error")}}
         << int(-1);
    // Never waits: a server that is slow or missing only delays or redirects the message.
    auto* watcher = new QDBusPendingCallWatcher(services_.bus.asyncCall(call), this);
    // The lambda captures title and text so that the answer can still fall back to the tray
    // message.
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this,
        [this, title, text](QDBusPendingCallWatcher* answered) { onNotifyAnswered(answered, title, text); });
}

void FailureNotifier::onNotifyAnswered(QDBusPendingCallWatcher* call, const QString& title,
                                       const QString& text) {
    // deleteLater is used because the watcher is the sender of the signal that is running.
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        // No notification server on the bus: the tray icon says it, if there is one.
        if (services_.trayMessage)
            services_.trayMessage(title, text);
        return;
    }
    // The id is kept because ActionInvoked and NotificationClosed arrive for every application's
    // notifications; only ids listed here count.
    shownIds_.append(reply.value());
}

void FailureNotifier::onActionInvoked(uint id, const QString& action) {
    if (shownIds_.contains(id) && action == kOpenLog)
        emit logRequested();
}

void FailureNotifier::onNotificationClosed(uint id, uint) {
    shownIds_.removeAll(id);
}

} // namespace quorandel::ui
