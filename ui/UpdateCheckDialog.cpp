// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/UpdateCheckDialog.h"

#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quorandel::ui {
// Builds the dialog hidden and prepares the network manager and the deadline timer; no request
// leaves before startCheck.
UpdateCheckDialog::UpdateCheckDialog(Services services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      services_(std::move(services)) {
    setWindowTitle(tr("Check for Update"));
    setObjectName(QStringLiteral("updateCheckDialog"));
    // Modal to its own window only: the tray icon, its menu and the log window stay usable.
    setWindowModality(Qt::WindowModal);
    messageLabel_ = new QLabel(tr("A newer official version of the program has been found."), this);
    messageLabel_->setWordWrap(true);
    openWebsiteButton_ = new QPushButton(tr("Open Website"), this);
    cancelButton_ = new QPushButton(tr("Cancel"), this);
    openWebsiteButton_->setMinimumSize(86, 33);
    cancelButton_->setMinimumSize(65, 33);
    openWebsiteButton_->setAccessibleName(tr("Open Website"));
    openWebsiteButton_->setAccessibleDescription(tr("Opens Quorandel's web site in the web browser."));
    cancelButton_->setAccessibleName(tr("Cancel"));
    cancelButton_->setAccessibleDescription(tr("Closes this window without opening the web site."));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(openWebsiteButton_);
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 17, 20, 14);
    layout->addWidget(messageLabel_);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    setMinimumWidth(284);
    connect(openWebsiteButton_, &QPushButton::clicked, this, &UpdateCheckDialog::openWebsite);
    connect(cancelButton_, &QPushButton::clicked, this, &UpdateCheckDialog::cancel);

    network_ = new QNetworkAccessManager(this);
    deadline_ = new QTimer(this);
    deadline_->setSingleShot(true);
    deadline_->setInterval(kUpdateTimeoutMs);
    // The deadline caps the whole check, while the request's transfer timeout only catches a
    // stall; timedOut_ is set before the abort so the resulting onFinished reports failure.
    connect(deadline_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        if (reply_)
            reply_->abort();
    });
}

QUrl UpdateCheckDialog::requestUrl(const std::string& updateUrl) {
    // StrictMode leaves malformed input invalid; scheme, host and port are kept, the path is
    // replaced, and query, fragment and user info are dropped.
    QUrl url(QString::fromStdString(updateUrl.empty() ? std::string(kUpdateEndpoint) : updateUrl),
             QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return {};
    url.setPath(QString::fromLatin1(kUpdatePath));
    url.setQuery(QString());
    url.setFragment(QString());
    url.setUserInfo(QString());
    return url;
}

void UpdateCheckDialog::startCheck(ProgramName pn, QWidget* owner, std::function<void()> done) {
    // A second call during a check is ignored, and its done is never run.
    if (busy())
        return;
    program_ = pn;
    owner_ = owner;
    done_ = std::move(done);
    const std::string configured = services_.updateUrl ? services_.updateUrl() : std::string();
    const QUrl url = requestUrl(configured);
    // An unusable address ends the check at once: the notice is shown and done runs, with no
    // request and no wait cursor.
    if (url.isEmpty()) {
        finish(tr("UPDATE_URL in [UI_SETTINGS] is not an http or https address: %1")
                   .arg(QString::fromStdString(configured)));
        return;
    }
    received_.clear();
    // Flags from an earlier check are reset so they cannot fail this one.
    tooLarge_ = timedOut_ = false;
    QNetworkRequest request(url);
    request.setTransferTimeout(kUpdateTimeoutMs);
    request.setMaximumRedirectsAllowed(3);
    // Balanced by restoreOverrideCursor in onFinished, which every started request reaches.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    reply_ = network_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, [this] {
        received_ += reply_->readAll();
        // The cap is enforced while data streams in; the abort leads to finished and so to
        // onFinished.
        if (static_cast<std::size_t>(received_.size()) > kUpdateReplyLimit) {
            tooLarge_ = true;
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, &UpdateCheckDialog::onFinished);
    deadline_->start();
}

void UpdateCheckDialog::onFinished() {
    deadline_->stop();
    // reply_ is cleared first so busy() turns false and a late deadline cannot abort a finished
    // reply; deleteLater because the reply is still emitting.
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    QApplication::restoreOverrideCursor();
    // A reply without an HTTP status gives 0, which fails the 200–299 range below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!tooLarge_ && reply->error() == QNetworkReply::NoError)
        received_ += reply->readAll();
    if (tooLarge_ || timedOut_ || reply->error() != QNetworkReply::NoError || status < 200 || status > 299 ||
        static_cast<std::size_t>(received_.size()) > kUpdateReplyLimit) {
        finish(tr("Unable to contact website"));
        return;
    }
    const UpdateOutcome outcome =
        evaluateUpdateReply(received_.toStdString(), program_, services_.localVersion);
    if (outcome == UpdateOutcome::Newer) {
        // exec blocks in a nested loop until Open Website or Cancel, so done runs only after the
        // dialog is dismissed.
        exec();
        finish(QString());
        return;
    }
    finish(QString::fromStdString(updateOutcomeText(outcome)));
}

void UpdateCheckDialog::finish(const QString& notice) {
    if (!notice.isEmpty())
        showNotice(owner_, notice);
    // done_ is moved out and cleared before the call, so a done that starts a new check keeps the
    // new callback.
    auto done = std::move(done_);
    done_ = nullptr;
    if (done)
        done();
    emit checkFinished();
}

void UpdateCheckDialog::openWebsite() {
    // Only our own page, never an address that came with the reply.
    if (!services_.openUrl || !services_.openUrl(QUrl(QString::fromLatin1(kHomePageUrl))))
        showNotice(this, tr("Unable to contact website"));
    reject();
}

void UpdateCheckDialog::cancel() {
    reject();
}

} // namespace quorandel::ui
