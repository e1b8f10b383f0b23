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
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace quorandel::ui {

LogWindow::LogWindow(DiagnosticLog& log, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), log_(log) {
    setWindowTitle(QStringLiteral("Debug Window"));
    setWindowIcon(programIcon());
    setObjectName(QStringLiteral("FrmDebug"));
    resize(542, 503);

    Label1_ = new QLabel(QStringLiteral("Most Recent Log Items"), this);
    Memo1_ = new QListWidget(this);
    Memo1_->setObjectName(QStringLiteral("Memo1"));
    Memo1_->setUniformItemSizes(true);
    Button1_ = new QPushButton(QStringLiteral("Copy"), this);
    Button2_ = new QPushButton(QStringLiteral("Save"), this);
    for (QPushButton* button : {Button1_, Button2_})
        button->setMinimumWidth(75);

    auto* buttons = new QVBoxLayout;
    buttons->addSpacing(36);
    buttons->addWidget(Button1_);
    buttons->addWidget(Button2_);
    buttons->addStretch();
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(5, 5, 8, 2);
    layout->addWidget(Label1_, 0, 0);
    layout->addWidget(Memo1_, 1, 0);
    layout->addLayout(buttons, 1, 1);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(1, 1);
    setTabOrder(Button1_, Button2_);
    setTabOrder(Button2_, Memo1_);

    connect(Button1_, &QPushButton::clicked, this, &LogWindow::Button1Click);
    connect(Button2_, &QPushButton::clicked, this, &LogWindow::Button2Click);
    // The screen's top-left corner, out of the main window's way; placed before the first show, so the
    // window manager keeps it there.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().topLeft());
    observer_ = log_.addObserver([this](const std::string& entry) { onEntry(entry); });
}

LogWindow::~LogWindow() {
    log_.removeObserver(observer_);
}

void LogWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    FormShow();
}

void LogWindow::FormShow() {
    forceForeground(this);
    Memo1_->clear();
    const auto& entries = log_.entries();
    const std::size_t count = std::min<std::size_t>(entries.size(), ShownOnOpen);
    QStringList lines;
    lines.reserve(static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i)
        lines << QString::fromStdString(entries[i]);
    Memo1_->addItems(lines);
}

void LogWindow::onEntry(const std::string& entry) {
    // A hidden window is not touched; the next show fills it afresh.
    if (!isVisible())
        return;
    if (Memo1_->count() >= MaxLines)
        delete Memo1_->takeItem(Memo1_->count() - 1);
    Memo1_->insertItem(0, QString::fromStdString(entry));
}

void LogWindow::Button1Click() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(log_.text()));
}

void LogWindow::Button2Click() {
    try {
        log_.saveTo("Debug.txt");
    } catch (const std::exception& e) {
        showError(this, QString::fromStdString(e.what()));
        return;
    }
    showNotice(this, QStringLiteral("Debug.txt Created"));
}

} // namespace quorandel::ui
