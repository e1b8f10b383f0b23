// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MainWindow.h"

#include "config/Captions.h"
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
#include <QShortcut>
#include <QSizeGrip>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace quorandel::ui {

// Takes the application's quit request (a signal, the end of the session, Quit) before Qt asks the
// windows to close: a dialog that only its own buttons close would otherwise refuse, and the quit would
// be lost.
class QuitWatch final : public QObject {
public:
    QuitWatch(QObject* parent, std::function<void()> onQuit) : QObject(parent), onQuit_(std::move(onQuit)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != qApp || event->type() != QEvent::Quit)
            return false;
        onQuit_();
        return true;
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
    setObjectName(QStringLiteral("mainWindow"));
    resize(580, 467);
    // Centred on the screen; placed before the first show, so the window manager keeps it there.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    watcherList_ = new QListView(this);
    watcherList_->setObjectName(QStringLiteral("watcherList"));
    model_ = new WatcherListModel(watcherList_);
    watcherList_->setModel(model_);
    watcherList_->setItemDelegate(new WatcherRowDelegate(watcherList_));
    watcherList_->setSelectionMode(QAbstractItemView::SingleSelection);
    watcherList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    watcherList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    watcherList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    watcherList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    watcherList_->setContextMenuPolicy(Qt::CustomContextMenu);
    watcherList_->setMouseTracking(true);
    // White on a light desktop, as the list always was; a dark palette keeps its own colours.
    if (watcherList_->palette().color(QPalette::Base).lightness() >= 128) {
        QPalette white = watcherList_->palette();
        white.setColor(QPalette::Base, Qt::white);
        watcherList_->setPalette(white);
    }
    watcherList_->installEventFilter(this);
    watcherList_->setAccessibleName(tr("Watchers"));
    watcherList_->setAccessibleDescription(
        tr("One row per watcher, the row to add a watcher last. Enter edits the current watcher, Delete "
           "deletes it, the Menu key opens its menu, Ctrl+N adds a watcher."));

    aboutButton_ = new QPushButton(tr("About"), this);
    aboutButton_->setObjectName(QStringLiteral("aboutButton"));
    aboutButton_->setAutoDefault(false);
    aboutButton_->installEventFilter(this);
    aboutButton_->setAccessibleName(tr("About"));
    aboutButton_->setAccessibleDescription(
        tr("Shows the version and offers the update check; with Ctrl held it also opens the log window."));
    auto* buttonPanel = new QWidget(this);
    buttonPanel->setFixedHeight(40);
    auto* panelLayout = new QHBoxLayout(buttonPanel);
    panelLayout->setContentsMargins(8, 0, 0, 0);
    panelLayout->addStretch();
    panelLayout->addWidget(aboutButton_, 0, Qt::AlignVCenter);
    panelLayout->addSpacing(1);
    // The window stays resizable by its corner, as it was with a status bar.
    panelLayout->addWidget(new QSizeGrip(buttonPanel), 0, Qt::AlignBottom | Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(watcherList_, 1);
    layout->addWidget(buttonPanel);

    watcherMenu_ = new QMenu(this);
    enableDisableAction_ =
        watcherMenu_->addAction(tr("&Enable/Disable"), this, &MainWindow::toggleSelectedWatcherEnabled);
    watcherMenu_->addSeparator();
    duplicateAction_ = watcherMenu_->addAction(tr("D&uplicate"), this, &MainWindow::duplicateSelectedWatcher);
    deleteAction_ = watcherMenu_->addAction(tr("&Delete"), this, &MainWindow::deleteSelectedWatcher);

    // Several notification areas deliver no plain click, so the icon has a small menu as well.
    // Without a parent, so that an open dialog, modal to this window, leaves the menu usable.
    trayMenu_ = new QMenu;
    trayMenu_->addAction(tr("&Show Quorandel"), this, &MainWindow::onTrayIconActivated);
    trayMenu_->addAction(tr("&Log"), this, &MainWindow::showLog);
    trayMenu_->addSeparator();
    // Not stored: a pause lasts until it is resumed or the program ends.
    pauseAction_ = trayMenu_->addAction(tr("&Pause all watchers"));
    pauseAction_->setCheckable(true);
    connect(pauseAction_, &QAction::toggled, this, [this](bool paused) {
        if (services_.setPaused)
            services_.setPaused(paused);
        updateTrayLook();
    });
    trayMenu_->addSeparator();
    trayMenu_->addAction(tr("&Quit"), this, [this] {
        if (confirmQuit())
            quitProgram();
    });

    connect(watcherList_, &QListView::clicked, this,
            [this](const QModelIndex& index) { onRowClicked(index.row()); });
    connect(watcherList_, &QListView::doubleClicked, this,
            [this](const QModelIndex& index) { onRowDoubleClicked(index.row()); });
    connect(watcherList_, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QMenu* menu = watcherMenuAt(pos))
            menu->popup(watcherList_->viewport()->mapToGlobal(pos));
    });
    connect(aboutButton_, &QPushButton::clicked, this, &MainWindow::showAbout);
    // The keyboard's way to the log, besides Ctrl with a click on About and the tray menu.
    auto* logShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(logShortcut, &QShortcut::activated, this, &MainWindow::showLog);
    auto* addShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(addShortcut, &QShortcut::activated, this, &MainWindow::addWatcher);

    // The end of the desktop session, or a quit asked from outside (a signal), asks nothing.
    quitWatch_ = new QuitWatch(this, [this] { endEventLoops(); });
    qApp->installEventFilter(quitWatch_);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { onSessionEnding(); });
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(quitWatch_);
    delete trayMenu_;
}

void MainWindow::rebuild() {
    services_.reloadWatchers();
    fillFromRows();
}

void MainWindow::fillFromRows() {
    // The current row stays on its watcher, so the next key acts where the user looks; a watcher that
    // is gone (deleted) leaves the row below it current.
    const QModelIndex current = watcherList_->currentIndex();
    const std::string file = current.isValid() ? model_->rowAt(current.row()).config : std::string();
    const int place = current.isValid() ? current.row() : -1;
    model_->setRows(services_.rows());
    int row = model_->rowOf(file);
    if (row < 0 && place >= 0 && !file.empty())
        row = std::min(place, model_->rowCount() - 1);
    if (row >= 0)
        watcherList_->setCurrentIndex(model_->index(row));
}

void MainWindow::bringToFront(bool rebuildWhenHidden) {
    const bool wasHidden = !isVisible();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    if (wasHidden && rebuildWhenHidden)
        rebuild();
    forceForeground(this);
}

void MainWindow::showAndRaise() {
    bringToFront(true);
    bringModalDialogForward();
}

void MainWindow::showRebuilt() {
    fillFromRows();
    bringToFront(false);
    bringModalDialogForward();
}

void MainWindow::bringModalDialogForward() {
    // An open dialog (or a box over it) is what the user has to answer: it goes on top, restored.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == this)
        return;
    if (modal->isMinimized())
        modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
    modal->show();
    modal->raise();
    modal->activateWindow();
}

void MainWindow::showLog() {
    if (services_.showLog)
        services_.showLog();
}

void MainWindow::setFailingWatchers(const QStringList& watchers) {
    failing_ = watchers;
    updateTrayLook();
}

void MainWindow::updateTrayLook() {
    QString tip = QStringLiteral("Quorandel");
    const bool paused = pauseAction_->isChecked();
    if (paused)
        tip += QLatin1Char('\n') + tr("Paused: no command runs");
    if (!failing_.isEmpty()) {
        QStringList names;
        for (const QString& name : failing_)
            names << (name.isEmpty() ? QStringLiteral("Quorandel") : name);
        tip += QLatin1Char('\n') + tr("Failing: %1").arg(names.join(QStringLiteral(", ")));
    }
    if (!trayIcon_)
        return;
    trayIcon_->setIcon(!failing_.isEmpty() ? attentionIcon() : paused ? pausedIcon() : programIcon());
    trayIcon_->setToolTip(tip);
}

QSystemTrayIcon* MainWindow::trayIcon() {
    // No tray call before a notification area exists: Qt decides at the first one which kind of tray
    // it speaks, for good.
    if (trayIcon_ || !services_.trayAvailable())
        return trayIcon_;
    trayIcon_ = new QSystemTrayIcon(programIcon(), this);
    trayIcon_->setContextMenu(trayMenu_);
    connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick ||
            reason == QSystemTrayIcon::MiddleClick)
            onTrayIconActivated();
    });
    connect(trayIcon_, &QSystemTrayIcon::messageClicked, this, &MainWindow::showLog);
    updateTrayLook();
    trayIcon_->show();
    return trayIcon_;
}

bool MainWindow::showTrayMessage(const QString& title, const QString& text) {
    if (!trayShown())
        return false;
    trayIcon_->showMessage(title, text, QSystemTrayIcon::Warning);
    return true;
}

void MainWindow::startTrayWatch() {
    onNotificationAreaChanged();
}

void MainWindow::onNotificationAreaChanged() {
    trayIcon();
    // The way back must never vanish: no notification area, no hidden window.
    if (!terminating_ && !isVisible() && !services_.trayAvailable())
        showAndRaise();
}

bool MainWindow::trayShown() {
    return trayIcon() != nullptr && trayIcon_->isVisible() && services_.trayAvailable();
}

void MainWindow::onTrayIconActivated() {
    showAndRaise();
}

void MainWindow::showAbout() {
    if (services_.showAbout)
        services_.showAbout();
}

void MainWindow::onRowClicked(int row) {
    if (row < 0 || row >= model_->rowCount() || !isAddRow(model_->rowAt(row)))
        return;
    addWatcher();
}

void MainWindow::addWatcher() {
    watcherList_->clearSelection();
    watcherList_->setCurrentIndex({});
    services_.editWatcher(std::string());
    // Saved or cancelled, the watchers start afresh; unless the program is ending.
    if (!terminating_)
        rebuild();
}

void MainWindow::onRowDoubleClicked(int row) {
    // The add row's own click has already opened the editor.
    if (row < 0 || row >= model_->rowCount() || isAddRow(model_->rowAt(row)))
        return;
    // The file the row was listed from: two files can share a caption.
    if (services_.editWatcher(model_->rowAt(row).config) == QDialog::Accepted && !terminating_)
        rebuild();
}

QMenu* MainWindow::watcherMenuAt(const QPoint& pos) {
    const QModelIndex index = watcherList_->indexAt(pos);
    menuWatcherFile_.clear();
    if (!index.isValid() || isAddRow(model_->rowAt(index.row())))
        return nullptr;
    watcherList_->setCurrentIndex(index);
    menuWatcherFile_ = model_->rowAt(index.row()).config;
    return watcherMenu_;
}

void MainWindow::onRightClicked(const std::function<void(const std::string& file)>& command) {
    if (menuWatcherFile_.empty())
        return;
    try {
        command(menuWatcherFile_);
    } catch (const WatcherMissing& e) {
        reportFailure(e.what());
    } catch (const std::exception& e) {
        // A write that failed ends the action; the list stays as it is.
        reportFailure(e.what());
        return;
    }
    rebuild();
}

void MainWindow::reportFailure(const std::string& text) {
    if (services_.logFailure)
        services_.logFailure(text);
    showError(this, QString::fromStdString(text));
}

void MainWindow::toggleSelectedWatcherEnabled() {
    onRightClicked([](const std::string& file) { toggleWatcherEnabled(file); });
}

void MainWindow::duplicateSelectedWatcher() {
    onRightClicked([](const std::string& file) { duplicateWatcher(file); });
}

void MainWindow::deleteSelectedWatcher() {
    if (menuWatcherFile_.empty())
        return;
    // Only an explicit Yes deletes; Esc and the close box answer No.
    const QString question = tr("Delete this folder monitor ?") + QLatin1Char('\n') +
                             isolated(filenameToCaption(menuWatcherFile_));
    if (askQuestion(this, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No) !=
            QMessageBox::Yes ||
        terminating_)
        return;
    try {
        if (services_.deleteWatcher)
            services_.deleteWatcher(menuWatcherFile_);
        else
            deleteWatcher(menuWatcherFile_);
    } catch (const std::exception& e) {
        reportFailure(e.what());
    }
    rebuild();
}

void MainWindow::quitProgram() {
    if (terminating_)
        return;
    terminating_ = true;
    services_.stopProgram();
}

void MainWindow::onSessionEnding() {
    quitProgram();
}

void MainWindow::endEventLoops() {
    terminating_ = true;
    // Every open dialog and box ends as by Cancel; the code after it sees terminating_ and starts nothing.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isVisible())
            dialog->reject();
    // Ends every event loop, nested ones included, and any later one at once; runProgram then stops the
    // watchers, runs what is queued and returns 0.
    QCoreApplication::exit(0);
}

bool MainWindow::confirmQuit() {
    if (terminating_)
        return true;
    if (askingQuit_) {
        // Asked already: the open question comes forward instead of a second one.
        bringModalDialogForward();
        return false;
    }
    askingQuit_ = true;
    QWidget* parent = isVisible() ? this : nullptr;
    const bool yes = askQuestion(parent, tr("Close Quorandel?"), QMessageBox::Yes | QMessageBox::Cancel,
                                 QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Yes;
    askingQuit_ = false;
    return yes && !terminating_;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (terminating_) {
        event->accept();
        return;
    }
    if (!confirmQuit()) {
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
    if (watched == aboutButton_ && event->type() == QEvent::MouseButtonPress) {
        // Ctrl with any button opens the log; with the left one the click then opens About as well.
        if (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier && services_.showLog)
            services_.showLog();
        return false;
    }
    if (watched == watcherList_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = watcherList_->currentIndex();
        const bool menuKey =
            key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() & Qt::ShiftModifier);
        if (menuKey && current.isValid()) {
            // The keyboard's row menu is the current row's, wherever the mouse is.
            const QPoint at = watcherList_->visualRect(current).center();
            if (QMenu* menu = watcherMenuAt(at))
                menu->popup(watcherList_->viewport()->mapToGlobal(at));
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && current.isValid()) {
            // The keyboard's way to the editor: Enter acts as the click (add row) or double click.
            if (isAddRow(model_->rowAt(current.row())))
                onRowClicked(current.row());
            else
                onRowDoubleClicked(current.row());
            return true;
        }
        if (key->key() == Qt::Key_Delete && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            current.isValid()) {
            // The add row has nothing to delete.
            if (!isAddRow(model_->rowAt(current.row()))) {
                menuWatcherFile_ = model_->rowAt(current.row()).config;
                deleteSelectedWatcher();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quorandel::ui
