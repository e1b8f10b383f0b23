#include "ui/MainWindow.h"

#include "config/WatcherActions.h"
#include "pipeline/WatcherRowText.h"
#include "ui/Icons.h"
#include "ui/MessageBoxes.h"
#include "ui/QtWindowSystem.h"
#include "ui/WatcherList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

namespace quorandel::ui {

// Sees the application's quit request before the windows are asked to close.
class QuitWatch final : public QObject {
public:
    QuitWatch(QObject* parent, std::function<void()> onQuit) : QObject(parent), onQuit_(std::move(onQuit)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::Quit)
            onQuit_();
        return false;
    }

private:
    std::function<void()> onQuit_;
};

MainWindow::MainWindow(Services services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      services_(std::move(services)) {
    setWindowTitle(QStringLiteral("Quorandel"));
    setWindowIcon(programIcon());
    setObjectName(QStringLiteral("frmMain"));
    resize(580, 467);
    // Centred on the screen; placed before the first show, so the window manager keeps it there.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    vstActions_ = new QListView(this);
    vstActions_->setObjectName(QStringLiteral("vstActions"));
    model_ = new WatcherListModel(vstActions_);
    vstActions_->setModel(model_);
    vstActions_->setItemDelegate(new WatcherRowDelegate(vstActions_));
    vstActions_->setSelectionMode(QAbstractItemView::SingleSelection);
    vstActions_->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstActions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstActions_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vstActions_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vstActions_->setContextMenuPolicy(Qt::CustomContextMenu);
    vstActions_->setMouseTracking(true);
    QPalette white = vstActions_->palette();
    white.setColor(QPalette::Base, Qt::white);
    vstActions_->setPalette(white);
    vstActions_->installEventFilter(this);

    btnAbout_ = new QPushButton(QStringLiteral("About"), this);
    btnAbout_->setObjectName(QStringLiteral("btnAbout"));
    btnAbout_->setAutoDefault(false);
    btnAbout_->installEventFilter(this);
    auto* pnl1 = new QWidget(this);
    pnl1->setFixedHeight(40);
    auto* panelLayout = new QHBoxLayout(pnl1);
    panelLayout->setContentsMargins(8, 0, 0, 0);
    panelLayout->addStretch();
    panelLayout->addWidget(btnAbout_, 0, Qt::AlignVCenter);
    panelLayout->addSpacing(1);
    // The window stays resizable by its corner, as it was with a status bar.
    panelLayout->addWidget(new QSizeGrip(pnl1), 0, Qt::AlignBottom | Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(vstActions_, 1);
    layout->addWidget(pnl1);

    pmAction_ = new QMenu(this);
    MIEnableDisable_ =
        pmAction_->addAction(QStringLiteral("Enable/Disable"), this, &MainWindow::MIEnableDisableClick);
    pmAction_->addSeparator();
    MIDuplicate_ = pmAction_->addAction(QStringLiteral("Duplicate"), this, &MainWindow::MIDuplicateClick);
    MIDelete_ = pmAction_->addAction(QStringLiteral("Delete"), this, &MainWindow::MIDeleteClick);

    // Several notification areas deliver no plain click, so the icon has a small menu as well.
    TrayIcon1_ = new QSystemTrayIcon(programIcon(), this);
    TrayIcon1_->setToolTip(QStringLiteral("Quorandel"));
    trayMenu_ = new QMenu(this);
    trayMenu_->addAction(QStringLiteral("Show Quorandel"), this, &MainWindow::TrayIcon1Click);
    trayMenu_->addSeparator();
    trayMenu_->addAction(QStringLiteral("Quit"), this, [this] {
        if (FormCloseQuery())
            quitProgram();
    });
    TrayIcon1_->setContextMenu(trayMenu_);
    connect(TrayIcon1_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick ||
            reason == QSystemTrayIcon::MiddleClick)
            TrayIcon1Click();
    });
    TrayIcon1_->show();

    trayPoll_ = new QTimer(this);
    trayPoll_->setInterval(TrayPollMs);
    connect(trayPoll_, &QTimer::timeout, this, &MainWindow::pollTray);

    connect(vstActions_, &QListView::clicked, this,
            [this](const QModelIndex& index) { vstActionsNodeClick(index.row()); });
    connect(vstActions_, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { vstActionsNodeDblClick(index.row()); });
    connect(vstActions_, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QMenu* menu = vstActionsGetPopupMenu(pos))
            menu->popup(vstActions_->viewport()->mapToGlobal(pos));
    });
    connect(btnAbout_, &QPushButton::clicked, this, &MainWindow::btnAboutClick);

    // The end of the desktop session, or a quit asked from outside (a signal), asks nothing.
    quitWatch_ = new QuitWatch(this, [this] { terminating_ = true; });
    qApp->installEventFilter(quitWatch_);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { WMEndSession(); });
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(quitWatch_);
}

void MainWindow::rebuild() {
    services_.loadWatchers();
    fillFromRows();
}

void MainWindow::fillFromRows() {
    model_->setRows(services_.rows());
}

void MainWindow::FormShow() {
    rebuild();
}

void MainWindow::bringToFront(bool rebuildWhenHidden) {
    const bool wasHidden = !isVisible();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    if (wasHidden && rebuildWhenHidden)
        FormShow();
    forceForeground(this);
}

void MainWindow::showAndRaise() {
    bringToFront(true);
}

void MainWindow::showRebuilt() {
    fillFromRows();
    bringToFront(false);
}

void MainWindow::startTrayWatch() {
    if (!isVisible() && !services_.trayAvailable())
        showAndRaise();
    trayPoll_->start();
}

void MainWindow::pollTray() {
    // The way back must never vanish: no notification area, no hidden window.
    if (!terminating_ && !isVisible() && !services_.trayAvailable())
        showAndRaise();
}

bool MainWindow::trayShown() const {
    return TrayIcon1_->isVisible() && services_.trayAvailable();
}

void MainWindow::TrayIcon1Click() {
    showAndRaise();
}

void MainWindow::btnAboutClick() {
    if (services_.showAbout)
        services_.showAbout();
}

void MainWindow::vstActionsNodeClick(int row) {
    if (row < 0 || row >= model_->rowCount() || !isAddRow(model_->getRuleData(row)))
        return;
    vstActions_->clearSelection();
    vstActions_->setCurrentIndex({});
    services_.editWatcher(std::string());
    // Saved or cancelled, the watchers start afresh.
    rebuild();
}

void MainWindow::vstActionsNodeDblClick(int row) {
    // The add row's own click has already opened the editor.
    if (row < 0 || row >= model_->rowCount() || isAddRow(model_->getRuleData(row)))
        return;
    // The file the row was listed from: two files can share a caption.
    if (services_.editWatcher(model_->getRuleData(row).config) == QDialog::Accepted)
        rebuild();
}

QMenu* MainWindow::vstActionsGetPopupMenu(const QPoint& pos) {
    const QModelIndex index = vstActions_->indexAt(pos);
    rightClicked_.clear();
    if (!index.isValid() || isAddRow(model_->getRuleData(index.row())))
        return nullptr;
    vstActions_->setCurrentIndex(index);
    rightClicked_ = model_->getRuleData(index.row()).config;
    return pmAction_;
}

void MainWindow::onRightClicked(const std::function<void(const std::string& file)>& command) {
    if (rightClicked_.empty())
        return;
    try {
        command(rightClicked_);
    } catch (const WatcherMissing& e) {
        showError(this, QString::fromStdString(e.what()));
    } catch (const std::exception& e) {
        // A write that failed ends the action; the list stays as it is.
        showError(this, QString::fromStdString(e.what()));
        return;
    }
    rebuild();
}

void MainWindow::MIEnableDisableClick() {
    onRightClicked([](const std::string& file) { toggleWatcherEnabled(file); });
}

void MainWindow::MIDuplicateClick() {
    onRightClicked([](const std::string& file) { duplicateWatcher(file); });
}

void MainWindow::MIDeleteClick() {
    if (rightClicked_.empty())
        return;
    // Only an explicit Yes deletes; Esc and the close box answer No.
    if (askQuestion(this, QStringLiteral("Delete this folder monitor ?"), QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::Yes, QMessageBox::No) != QMessageBox::Yes)
        return;
    try {
        deleteWatcher(rightClicked_);
    } catch (const std::exception& e) {
        showError(this, QString::fromStdString(e.what()));
    }
    rebuild();
}

void MainWindow::quitProgram() {
    if (terminating_)
        return;
    terminating_ = true;
    trayPoll_->stop();
    services_.stopProgram();
}

void MainWindow::WMEndSession() {
    quitProgram();
}

bool MainWindow::FormCloseQuery() {
    if (terminating_)
        return true;
    QWidget* parent = isVisible() ? this : nullptr;
    return askQuestion(parent, QStringLiteral("Close Quorandel?"), QMessageBox::Yes | QMessageBox::Cancel,
                       QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Yes;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (terminating_) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    quitProgram();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Minimised means hidden, but only while the tray icon is there to bring the window back.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && trayShown())
        QTimer::singleShot(0, this, [this] {
            if (isMinimized() && trayShown())
                hide();
        });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == btnAbout_ && event->type() == QEvent::MouseButtonPress) {
        // Ctrl with any button opens the log; with the left one the click then opens About as well.
        if (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier && services_.showLog)
            services_.showLog();
        return false;
    }
    if (watched == vstActions_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = vstActions_->currentIndex();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current.isValid()) {
            // The keyboard's way to the editor: Enter acts as the click (add row) or double click.
            if (isAddRow(model_->getRuleData(current.row())))
                vstActionsNodeClick(current.row());
            else
                vstActionsNodeDblClick(current.row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quorandel::ui
