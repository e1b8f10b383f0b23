// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/LogWindow.h"

#include "ui/Icons.h"
#include "ui/MessageBoxes.h"
#include "ui/QtWindowSystem.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace quorandel::ui {

// Builds the list and buttons, places the window, then subscribes to the log. The subscription
// comes last because onEntry reads logText_. The window gets a title and a close box but no
// minimise button.
LogWindow::LogWindow(DiagnosticLog& log, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), log_(log) {
    setWindowTitle(tr("Debug Window"));
    setWindowIcon(programIcon());
    setObjectName(QStringLiteral("logWindow"));
    resize(542, 503);

    titleLabel_ = new QLabel(tr("Most Recent Log Items"), this);
    logText_ = new QListWidget(this);
    logText_->setObjectName(QStringLiteral("logText"));
    // All rows are single text lines. Uniform sizes let the view size every row from one, which
    // keeps inserting at the top cheap with up to MaxLines rows.
    logText_->setUniformItemSizes(true);
    copyButton_ = new QPushButton(tr("Copy"), this);
    saveButton_ = new QPushButton(tr("Save"), this);
    for (QPushButton* button : {copyButton_, saveButton_})
        button->setMinimumWidth(75);

    logText_->setAccessibleName(tr("Most Recent Log Items"));
    logText_->setAccessibleDescription(tr("The newest log entries, the newest first."));
    copyButton_->setAccessibleName(tr("Copy"));
    copyButton_->setAccessibleDescription(tr("Copies the whole log to the clipboard."));
    saveButton_->setAccessibleName(tr("Save"));
    saveButton_->setAccessibleDescription(tr("Saves the whole log to Debug.txt in the data folder."));

    auto* buttons = new QVBoxLayout;
    buttons->addSpacing(36);
    buttons->addWidget(copyButton_);
    buttons->addWidget(saveButton_);
    buttons->addStretch();
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(5, 5, 8, 2);
    layout->addWidget(titleLabel_, 0, 0);
    layout->addWidget(logText_, 1, 0);
    layout->addLayout(buttons, 1, 1);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(1, 1);
    // Tab goes Copy, then Save, then the list.
    setTabOrder(copyButton_, saveButton_);
    setTabOrder(saveButton_, logText_);

    connect(copyButton_, &QPushButton::clicked, this, &LogWindow::copyLog);
    connect(saveButton_, &QPushButton::clicked, this, &LogWindow::saveLog);
    // The screen's top-left corner, out of the main window's way; placed before the first show, so the
    // window manager keeps it there.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
    // The lambda captures this, so the log must stop calling it before the window goes. The
    // destructor does that with the id kept here.
    observer_ = log_.addObserver([this](const std::string& entry) { onEntry(entry); });
}

LogWindow::~LogWindow() {
    // After this no log entry can reach onEntry on a destroyed window.
    log_.removeObserver(observer_);
}

void LogWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore. They keep what is
    // listed, so only a show from code refills.
    if (event->spontaneous())
        return;
    refill();
}

void LogWindow::refill() {
    forceForeground(this);
    logText_->clear();
    const auto& entries = log_.entries();
    // Only the first ShownOnOpen (201) entries of the log are listed. A log of 500 entries shows
    // entries 0 to 200, a log of 50 shows all 50.
    const std::size_t count = std::min<std::size_t>(entries.size(), ShownOnOpen);
    QStringList lines;
    lines.reserve(static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i)
        lines << QString::fromStdString(entries[i]);
    logText_->addItems(lines);
}

void LogWindow::onEntry(const std::string& entry) {
    // A hidden window is not touched; the next show fills it afresh.
    if (!isVisible())
        return;
    // At the top, the newest entry stays in view; scrolled away, the line being read stays where it is.
    const bool following = logText_->verticalScrollBar()->value() == logText_->verticalScrollBar()->minimum();
    // The item at the viewport's top-left is the top visible line, the one scrolling back to after
    // the insert.
    QListWidgetItem* reading = following ? nullptr : logText_->itemAt(logText_->viewport()->rect().topLeft());
    // With 1001 rows (MaxLines) the bottom row is removed before the insert, so the count stays at
    // 1001.
    if (logText_->count() >= MaxLines) {
        QListWidgetItem* oldest = logText_->takeItem(logText_->count() - 1);
        // The deleted item must not be scrolled to afterwards. Without it the view keeps its
        // scroll position.
        if (oldest == reading)
            reading = nullptr;
        delete oldest;
    }
    // Row 0 is the top, so newer entries push older ones down.
    logText_->insertItem(0, QString::fromStdString(entry));
    if (following)
        logText_->scrollToTop();
    else if (reading != nullptr)
        logText_->scrollToItem(reading, QAbstractItemView::PositionAtTop);
}

void LogWindow::copyLog() {
    // The whole log text goes to the clipboard, not just the lines listed.
    QGuiApplication::clipboard()->setText(QString::fromStdString(log_.text()));
}

void LogWindow::saveLog() {
    try {
        // When saving throws, the exception's text is shown and the success notice is skipped.
        log_.saveTo("Debug.txt");
    } catch (const std::exception& e) {
        showError(this, QString::fromStdString(e.what()));
        return;
    }
    showNotice(this, tr("Debug.txt Created"));
}

} // namespace quorandel::ui
