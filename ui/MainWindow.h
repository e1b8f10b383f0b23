// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/WatcherRow.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QListView;
class QMenu;
class QAction;
class QPushButton;
class QSystemTrayIcon;
class QTimer;

namespace quorandel::ui {

class WatcherListModel;
class QuitWatch;

// The main window: the watcher list, the About button and the tray icon. It holds no watcher data of
// its own: every change goes to a definition file, and the list is then rebuilt from the files.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    struct Services {
        // Stops every monitor, reloads the definition files, starts the monitors again.
        std::function<void()> reloadWatchers;
        // The rows of the last rebuild, the add row last.
        std::function<std::vector<WatcherRow>()> rows;
        // Runs the watcher editor modally on a definition file (empty: a new watcher); QDialog::Accepted
        // only when the user saved.
        std::function<int(const std::string& filename)> editWatcher;
        // Stops every monitor and ends the program.
        std::function<void()> stopProgram;
        // Delete: removes the definition file and all the program keeps of the watcher; raises naming
        // the watcher when the file stays. Optional: without it only the files are removed.
        std::function<void(const std::string& file)> deleteWatcher = {};
        std::function<void()> showAbout;
        std::function<void()> showLog;
        // Puts a failed list command (Enable/Disable, Duplicate, Delete) into the log as well.
        std::function<void(const std::string& text)> logFailure;
        // Pauses or resumes every watcher's commands.
        std::function<void(bool paused)> setPaused;
        // Whether a notification area exists now; the host calls onNotificationAreaChanged when that
        // changes.
        std::function<bool()> trayAvailable;
    };

    explicit MainWindow(Services services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Makes the window visible and brings it to the front; a window that was hidden rebuilds its list.
    void showAndRaise();
    // The same after the program has just rebuilt the watchers itself (start-up, a second start).
    void showRebuilt();
    // Start-up's rule: the window shows when no notification area exists.
    void startTrayWatch();
    // A notification area came or went: the tray icon is made once one exists, and without one a hidden
    // window comes back.
    void onNotificationAreaChanged();
    // Shows a message through the tray icon; false when no tray icon is shown.
    bool showTrayMessage(const QString& title, const QString& text);
    // Redraws the rows the program holds now (a watcher started on retry, a reload of edited files),
    // without rebuilding the watchers or showing the window.
    void fillFromRows();

    // Stops every monitor and ends the program without asking.
    void quitProgram();
    // Closes every open dialog and box as by Cancel and ends the event loops: the program's end, whatever
    // is open. The application's quit request comes here.
    void endEventLoops();
    bool terminating() const { return terminating_; }
    // Whether the tray icon is really shown: it is set visible and a notification area exists.
    bool trayShown();

    // What the window does on a click, a key or a menu item; public so that tests can drive them.
    void onTrayIconActivated();
    void showLog();
    // The watchers whose failures the user has not seen yet: the tray icon asks for attention and its
    // tooltip names them.
    void setFailingWatchers(const QStringList& watchers);
    void showAbout();
    void onRowClicked(int row);
    // Opens the editor for a new watcher, then rebuilds (the add row's click, Ctrl+N).
    void addWatcher();
    void onRowDoubleClicked(int row);
    // The row menu for a point of the list, or none (the add row and empty space have none).
    QMenu* watcherMenuAt(const QPoint& pos);
    void toggleSelectedWatcherEnabled();
    void duplicateSelectedWatcher();
    void deleteSelectedWatcher();
    void onSessionEnding();
    // The close question; true when the program is to end.
    bool confirmQuit();

    // For tests and the host.
    QListView* watcherList() const { return watcherList_; }
    WatcherListModel* model() const { return model_; }
    QPushButton* aboutButton() const { return aboutButton_; }
    // The tray icon, made at the first call once a notification area exists; none before.
    QSystemTrayIcon* trayIcon();
    QMenu* watcherMenu() const { return watcherMenu_; }
    QMenu* trayMenu() const { return trayMenu_; }
    QAction* enableDisableAction() const { return enableDisableAction_; }
    QAction* duplicateAction() const { return duplicateAction_; }
    QAction* deleteAction() const { return deleteAction_; }
    QAction* pauseAction() const { return pauseAction_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void bringToFront(bool rebuildWhenHidden);
    void bringModalDialogForward();
    void updateTrayLook();
    // Runs a row command on the right-clicked watcher, reporting what fails.
    void onRightClicked(const std::function<void(const std::string& file)>& command);
    // A list command failed: the log and a box say why.
    void reportFailure(const std::string& text);

    Services services_;
    QListView* watcherList_;
    WatcherListModel* model_;
    QPushButton* aboutButton_;
    QSystemTrayIcon* trayIcon_ = nullptr;
    QMenu* trayMenu_;
    QAction* pauseAction_;
    QMenu* watcherMenu_;
    QAction* enableDisableAction_;
    QAction* duplicateAction_;
    QAction* deleteAction_;
    QuitWatch* quitWatch_;
    // The definition file of the row the row menu was opened on.
    std::string menuWatcherFile_;
    QStringList failing_;
    bool terminating_ = false;
    bool askingQuit_ = false;
};

} // namespace quorandel::ui
