// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/UpdateCheck.h"

#include <QDialog>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <string>

class QLabel;
class QNetworkAccessManager;

class QPushButton;
class QTimer;

namespace quorandel::ui {

// The update check and the dialog it shows when a newer version exists. The check runs in the
// background: the reply is read in memory, capped in size and time, and nothing is written anywhere.
class UpdateCheckDialog final : public QDialog {
    Q_OBJECT
public:
    struct Services {
        // The running version.
        Version localVersion;
        // UPDATE_URL, read when a check starts; empty: our own endpoint.
        std::function<std::string()> updateUrl;
        // Opens one of our own pages; false when no browser took it.
        std::function<bool(const QUrl&)> openUrl;
    };

    explicit UpdateCheckDialog(Services services, QWidget* parent = nullptr);

    // The address a check asks: UPDATE_URL's scheme, host and port, or ours, with the fixed path and no
    // query. Empty when UPDATE_URL is no http or https address.
    static QUrl requestUrl(const std::string& updateUrl);

    // Starts one check for pn; messages go over owner; done runs once everything is dismissed.
    void startCheck(ProgramName pn, QWidget* owner, std::function<void()> done);
    bool busy() const { return reply_ != nullptr; }

    void openWebsite();
    void cancel();

    QLabel* messageLabel() const { return messageLabel_; }
    QPushButton* openWebsiteButton() const { return openWebsiteButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

signals:
    void checkFinished();

private:
    void onFinished();
    void finish(const QString& notice);

    Services services_;
    QLabel* messageLabel_;
    QPushButton* openWebsiteButton_;
    QPushButton* cancelButton_;
    QNetworkAccessManager* network_;
    QTimer* deadline_;
    QPointer<QNetworkReply> reply_;
    QByteArray received_;
    bool tooLarge_ = false;
    bool timedOut_ = false;
    ProgramName program_ = ProgramName::pn_Quorandel;
    QPointer<QWidget> owner_;
    std::function<void()> done_;
};

} // namespace quorandel::ui
