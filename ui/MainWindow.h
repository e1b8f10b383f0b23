#pragma once

#include "pipeline/WatcherRow.h"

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
        std::function<void()> loadWatchers;
        // The rows of the last rebuild, the add row last.
        std::function<std::vector<WatcherRow>()> rows;
        // Runs the watcher editor modally on a definition file (empty: a new watcher); QDialog::Accepted
        // only when the user saved.
        std::function<int(const std::string& filename)> editWatcher;
        // Stops every monitor and ends the program.
        std::function<void()> stopProgram;
        std::function<void()> showAbout;
        std::function<void()> showLog;
        // Whether a notification area exists now; Qt reports no change of it, so it is polled.
        std::function<bool()> trayAvailable;
    };
    static constexpr int TrayPollMs = 1000;

    explicit MainWindow(Services services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Makes the window visible and brings it to the front; a window that was hidden rebuilds its list.
    void showAndRaise();
    // The same after the program has just rebuilt the watchers itself (start-up, a second start).
    void showRebuilt();
    // Start-up's rule: the window shows when no notification area exists. Then the area is watched.
    void startTrayWatch();
    // Redraws the rows the program holds now (a watcher started on retry, a reload of edited files),
    // without rebuilding the watchers or showing the window.
    void fillFromRows();

    // Stops every monitor and ends the program without asking.
    void quitProgram();
    bool terminating() const { return terminating_; }
    // Whether the tray icon is really shown: it is set visible and a notification area exists.
    bool trayShown() const;

    // Handlers, named after the events they serve.
    void FormShow();
    void TrayIcon1Click();
    void btnAboutClick();
    void vstActionsNodeClick(int row);
    void vstActionsNodeDblClick(int row);
    // The row menu for a point of the list, or none (the add row and empty space have none).
    QMenu* vstActionsGetPopupMenu(const QPoint& pos);
    void MIEnableDisableClick();
    void MIDuplicateClick();
    void MIDeleteClick();
    void WMEndSession();
    // The close question; true when the program is to end.
    bool FormCloseQuery();

    // For tests and the host.
    QListView* vstActions() const { return vstActions_; }
    WatcherListModel* model() const { return model_; }
    QPushButton* btnAbout() const { return btnAbout_; }
    QSystemTrayIcon* trayIcon() const { return TrayIcon1_; }
    QMenu* pmAction() const { return pmAction_; }
    QMenu* trayMenu() const { return trayMenu_; }
    QAction* MIEnableDisable() const { return MIEnableDisable_; }
    QAction* MIDuplicate() const { return MIDuplicate_; }
    QAction* MIDelete() const { return MIDelete_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void bringToFront(bool rebuildWhenHidden);
    void pollTray();
    // Runs a row command on the right-clicked watcher, reporting what fails.
    void onRightClicked(const std::function<void(const std::string& file)>& command);

    Services services_;
    QListView* vstActions_;
    WatcherListModel* model_;
    QPushButton* btnAbout_;
    QSystemTrayIcon* TrayIcon1_;
    QMenu* trayMenu_;
    QMenu* pmAction_;
    QAction* MIEnableDisable_;
    QAction* MIDuplicate_;
    QAction* MIDelete_;
    QTimer* trayPoll_;
    QuitWatch* quitWatch_;
    // The definition file of the row the row menu was opened on.
    std::string rightClicked_;
    bool terminating_ = false;
};

} // namespace quorandel::ui
