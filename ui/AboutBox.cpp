// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AboutBox.h"

#include "config/UpdateCheck.h"
#include "ui/Icons.h"
#include "ui/MessageBoxes.h"
#include "ui/UpdateCheckDialog.h"
#include "ui/Version.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorandel::ui {

// The title-bar hints with CustomizeWindowHint leave the box with a title but no system buttons,
// so Close, Esc or a finished update check hide it.
AboutBox::AboutBox(UpdateCheckDialog& checkForUpdate, std::function<bool(const QUrl&)> openUrl,
                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      updateCheck_(checkForUpdate), openUrl_(std::move(openUrl)) {
    setWindowTitle(tr("About - Dastmoor's Quorandel"));
    setObjectName(QStringLiteral("aboutBox"));
    // Not modal, so the main window stays usable while the box is open.
    setModal(false);

    auto* picture = new QLabel(this);
    picture->setPixmap(watcherImage(0, 48, devicePixelRatioF()));
    picture->setFixedSize(49, 49);
    QFont bold = font();
    bold.setBold(true);
    auto* nameLabel = new QLabel(QStringLiteral("Quorandel"), this);
    auto* versionCaption = new QLabel(tr("Version:"), this);
    versionLabel_ = new QLabel(this);
    versionLabel_->setObjectName(QStringLiteral("versionLabel"));
    buildLabel_ = new QLabel(this);
    buildLabel_->setObjectName(QStringLiteral("buildLabel"));
    for (QLabel* label : {nameLabel, versionCaption, versionLabel_, buildLabel_})
        label->setFont(bold);
    // openWebsite reads the address back from this label's text, so the text must stay the bare
    // address.
    linkLabel_ = new QLabel(QString::fromLatin1(kWebsiteUrl), this);
    QFont link = bold;
    link.setUnderline(true);
    linkLabel_->setFont(link);
    QPalette linkPalette = linkLabel_->palette();
    // A plain label is coloured like a link by painting its text in the palette's link colour.
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    linkLabel_->setPalette(linkPalette);
    linkLabel_->setCursor(Qt::UpArrowCursor);
    // Tab reaches the link; Enter or Space opens it.
    linkLabel_->setFocusPolicy(Qt::TabFocus);
    linkLabel_->setAccessibleDescription(tr("Opens Quorandel's web site in the web browser."));
    // The filter below gives this label mouse, keyboard and focus behaviour that a plain label
    // lacks.
    linkLabel_->installEventFilter(this);
    auto* invitationLabel = new QLabel(
        tr("Got an idea for improvement, a bug to report, or want to donate? Click on the above link."),
        this);
    invitationLabel->setWordWrap(true);
    invitationLabel->setMinimumWidth(264);
    // Mouse only: the buttons stay the box's only tab stops.
    licenceLabel_ =
        new QLabel(tr("Licensed under the <a href=\"%1\">GNU General Public License, version 3 or later</a>.")
                       .arg(QString::fromLatin1(kLicenceUrl)),
                   this);
    licenceLabel_->setObjectName(QStringLiteral("licenceLabel"));
    licenceLabel_->setWordWrap(true);
    licenceLabel_->setTextFormat(Qt::RichText);
    // The licence link is opened by mouse only; linkActivated then reaches openLicence.
    licenceLabel_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    licenceLabel_->setContextMenuPolicy(Qt::NoContextMenu);
    updateButton_ = new QPushButton(tr("Check for Update"), this);
    closeButton_ = new QPushButton(tr("Close"), this);
    // Without auto-default, a focused button does not become the default, so Enter on the focused
    // link opens it instead of pressing a button.
    updateButton_->setAutoDefault(false);
    closeButton_->setAutoDefault(false);

    auto* version = new QHBoxLayout;
    version->setSpacing(8);
    version->addWidget(versionCaption);
    version->addWidget(versionLabel_);
    version->addSpacing(12);
    version->addWidget(buildLabel_);
    version->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(updateButton_);
    buttons->addStretch();
    buttons->addWidget(closeButton_);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(nameLabel);
    text->addLayout(version);
    text->addSpacing(14);
    text->addWidget(linkLabel_);
    text->addSpacing(6);
    text->addWidget(invitationLabel);
    text->addSpacing(6);
    text->addWidget(licenceLabel_);
    text->addSpacing(14);
    text->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 16, 16, 14);
    layout->setSpacing(16);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(text, 1);
    updateButton_->setAccessibleDescription(tr("Asks Quorandel's web site whether a newer version exists."));
    closeButton_->setAccessibleDescription(tr("Closes the About box."));
    // Only the two buttons are ordered here; the link joins the chain through its TabFocus policy.
    setTabOrder(updateButton_, closeButton_);
    // Tab goes round Check for Update, Close, the link; the box opens on the first button, not the link.
    updateButton_->setFocus();

    connect(closeButton_, &QPushButton::clicked, this, &AboutBox::closeBox);
    connect(updateButton_, &QPushButton::clicked, this, &AboutBox::checkForUpdate);
    connect(licenceLabel_, &QLabel::linkActivated, this, &AboutBox::openLicence);
    showVersion();
    // The box never resizes and is at least 374 by 180, even when the hint is smaller.
    setFixedSize(sizeHint().expandedTo(QSize(374, 180)));
}

void AboutBox::showVersion() {
    versionLabel_->setText(QStringLiteral("%1.%2").arg(kVersionMajor).arg(kVersionMinor));
    buildLabel_->setText(tr("build %1-%2").arg(kVersionRelease).arg(kVersionBuild));
}

// When the update button is hidden, focus moves to Close so it never rests on an invisible widget.
void AboutBox::setUpdateCheckOffered(bool offered) {
    updateButton_->setVisible(offered);
    (offered ? updateButton_ : closeButton_)->setFocus();
}

void AboutBox::closeBox() {
    // Esc comes here too (QDialog's reject): the box hides and stays for the next time.
    hide();
}

// The button stays disabled while a check runs, so a second click cannot start another; the
// callback enables it again and hides the box.
void AboutBox::checkForUpdate() {
    updateButton_->setEnabled(false);
    updateCheck_.startCheck(ProgramName::pn_Quorandel, this, [this] {
        updateButton_->setEnabled(true);
        hide();
    });
}

void AboutBox::openWebsite() {
    openPage(QUrl(linkLabel_->text()));
}

void AboutBox::openLicence() {
    openPage(QUrl(QString::fromLatin1(kLicenceUrl)));
}

void AboutBox::openPage(const QUrl& url) {
    // A missing opener and one that reports failure both end in the same notice naming the
    // address.
    if (!openUrl_ || !openUrl_(url))
        showNotice(this, tr("No web browser could open %1").arg(url.toString()));
}

// Returning true for a left-button release or for Enter, Return or Space stops the label from
// handling those events as well.
bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == linkLabel_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        openWebsite();
        return true;
    }
    if (watched == linkLabel_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            openWebsite();
            return true;
        }
    }
    if (watched == linkLabel_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // A label draws no focus of its own: the focused link is shown as selected text.
        const bool focused = event->type() == QEvent::FocusIn;
        QPalette palette = linkLabel_->palette();
        // The background takes the highlight colour, but it is only painted while focused, because
        // autoFillBackground is switched on for focus and off again on leaving.
        palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
        palette.setColor(QPalette::WindowText,
                         palette.color(focused ? QPalette::HighlightedText : QPalette::Link));
        linkLabel_->setPalette(palette);
        linkLabel_->setAutoFillBackground(focused);
    }
    // Focus changes and every other event go on to the base class unchanged.
    return QDialog::eventFilter(watched, event);
}

} // namespace quorandel::ui
