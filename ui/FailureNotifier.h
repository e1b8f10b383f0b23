// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QDBusPendingCallWatcher;

namespace quorandel::ui {

// Tells the user, without ever waiting for them, that a watcher failed: a desktop notification through
// the session bus's notification server, or the tray icon's own message where no server answers. At
// most one per watcher a minute. The watchers that failed are kept until the log has been looked at.
class FailureNotifier final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 QuietMs = 60000;

    struct Services {
        // The bus the notification server is asked on; one that is not connected sends nothing there.
        QDBusConnection bus;
        // Shows a message through the tray icon; false when no tray icon is shown.
        std::function<bool(const QString& title, const QString& text)> trayMessage;
        // Milliseconds on a steady clock.
        std::function<qint64()> nowMs;
    };

    explicit FailureNotifier(Services services, QObject* parent = nullptr);

    // A failure of watcher (empty: of the program as a whole); text says what failed, in one line.
    void report(const QString& watcher, const QString& text);
    // The watchers that failed since the log was last opened, in the order they first failed.
    const QStringList& failingWatchers() const { return failing_; }
    // The log window has been opened: the failures have been seen.
    void acknowledge();

signals:
    // The user clicked a notification: the log is wanted.
    void logRequested();
    void failingChanged();

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onNotificationClosed(uint id, uint reason);

private:
    void notify(const QString& title, const QString& text);
    void onNotifyAnswered(QDBusPendingCallWatcher* call, const QString& title, const QString& text);

    Services services_;
    QHash<QString, qint64> lastShown_;
    QStringList failing_;
    QList<uint> shownIds_;
};

} // namespace quorandel::ui
