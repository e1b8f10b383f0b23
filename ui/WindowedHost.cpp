#include "ui/WindowedHost.h"

#include "config/AutostartEntry.h"
#include "config/DataFolder.h"
#include "config/UpdateCheck.h"
#include "host/Program.h"
#include "host/QtOptions.h"
#include "pipeline/LauncherRunner.h"
#include "platform/Clock.h"
#include "platform/linux/FileLockProbe.h"
#include "platform/linux/GioFileTypes.h"
#include "platform/linux/GioShell.h"
#include "platform/linux/PosixDirectory.h"
#include "platform/linux/ProgramAutostart.h"
#include "ui/AboutBox.h"
#include "ui/AutostartToggle.h"
#include "ui/CommandTestDialog.h"
#include "ui/FileTypesDialog.h"
#include "ui/Icons.h"
#include "ui/LogWindow.h"
#include "ui/MainWindow.h"
#include "ui/UpdateCheckDialog.h"
#include "ui/Version.h"
#include "ui/WatcherEditor.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdlib>
#include <cstring>

namespace quorandel::ui {
namespace {

bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

} // namespace

bool wantsWindows(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0)
            return false;
    return named("DISPLAY") || named("WAYLAND_DISPLAY") || namesQtPlatform(argc, argv);
}

struct WindowedHost::Windows {
    // What the editor's dialogs use: the desktop's file types, and a runner of their own for the test
    // dialog's Execute.
    platform_linux::GioFileTypes fileTypes;
    platform_linux::PosixDirectory directory;
    platform_linux::GioShell shell;
    platform_linux::FileLockProbe locks;
    LauncherRunner runner{shell, locks, platform::systemClock()};

    std::unique_ptr<MainWindow> frmMain;
    std::unique_ptr<UpdateCheckDialog> frmCheckForUpdate;
    std::unique_ptr<AboutBox> frmAbout;
    std::unique_ptr<WatcherEditor> frmEdit;
    std::unique_ptr<LogWindow> frmDebug;
    std::unique_ptr<FileTypesDialog> frmFileTypes;
    std::unique_ptr<CommandTestDialog> frmTest;

    ~Windows() {
        // Top-level windows without a parent, gone in the reverse order of their making, before the
        // program they show.
        frmDebug.reset();
        frmEdit.reset();
        frmTest.reset();
        frmFileTypes.reset();
        frmAbout.reset();
        frmCheckForUpdate.reset();
        frmMain.reset();
    }
};

WindowedHost::WindowedHost() {
    QApplication::setApplicationName(QStringLiteral("Quorandel"));
    // Wayland compositors and docks find the icon and the name through the installed entry.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    QApplication::setWindowIcon(programIcon());
    // Closing the log or the About box while the main window hides in the tray must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
}

std::shared_ptr<void> WindowedHost::open(Program& program, DiagnosticLog& log, const Settings& settings) {
    auto windows = std::make_shared<Windows>();
    Windows* w = windows.get();
    const auto openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    MainWindow::Services services;
    services.loadWatchers = [&program] { program.reloadWatchers(); };
    services.rows = [&program] { return program.registry().rows(); };
    services.editWatcher = [w](const std::string& filename) { return w->frmEdit->show(filename); };
    services.stopProgram = [&program] {
        program.stop();
        QCoreApplication::quit();
    };
    services.showAbout = [w] {
        w->frmAbout->show();
        w->frmAbout->raise();
        w->frmAbout->activateWindow();
    };
    services.showLog = [w] {
        if (w->frmDebug->isVisible())
            w->frmDebug->FormShow();
        else
            w->frmDebug->show();
    };
    services.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    w->frmMain = std::make_unique<MainWindow>(std::move(services));
    // Owned by the main window.
    new AutostartToggle(*w->frmMain, {platform_linux::programAutostartEnabled,
                                      [](bool enable) { platform_linux::setProgramAutostart(enable); }});

    w->frmCheckForUpdate = std::make_unique<UpdateCheckDialog>(UpdateCheckDialog::Services{
        Version{kVersionMajor, kVersionMinor}, [] { return readUpdateUrl(settingsFilePath()); }, openUrl});
    w->frmAbout = std::make_unique<AboutBox>(*w->frmCheckForUpdate, openUrl);
    w->frmAbout->setUpdateCheckOffered(QUORANDEL_UPDATE_CHECK);
    // The editor's dialogs first: it is made over them.
    w->frmFileTypes = std::make_unique<FileTypesDialog>(w->fileTypes);
    w->frmTest = std::make_unique<CommandTestDialog>(w->directory, w->runner);
    w->frmEdit = std::make_unique<WatcherEditor>(settings, *w->frmFileTypes, *w->frmTest);
    w->frmDebug = std::make_unique<LogWindow>(log);

    // Once the watchers have started: without a notification area the window is the only way in.
    QTimer::singleShot(0, w->frmMain.get(), [w] { w->frmMain->startTrayWatch(); });
    windows_ = windows;
    return windows;
}

void WindowedHost::refreshWatcherList() {
    if (const auto windows = windows_.lock())
        windows->frmMain->fillFromRows();
}

void WindowedHost::showMainWindow() {
    if (const auto windows = windows_.lock())
        windows->frmMain->showRebuilt();
}

} // namespace quorandel::ui
