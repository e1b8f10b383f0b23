/*
 * Decides whether the program runs with windows, and builds the windowed host. open creates the
 * main window, wired to the program through lambdas, then the update dialog, the About box and the
 * log window, and schedules the tray watch for the first pass of the event loop. The returned
 * shared pointer owns the windows; the host keeps only a weak one, so showMainWindow does nothing
 * once the caller has released them.
 */
#include "ui/UnitWindowedStartup.h"

#include "app/UnitProgram.h"
#include "config/UnitDataFolder.h"
#include "config/UnitUpdateCheck.h"
#include "ui/UnitFrmAbout.h"
#include "ui/UnitFrmCheckForUpdate.h"
#include "ui/UnitFrmDebug.h"
#include "ui/UnitFrmMain.h"
#include "ui/UnitIcons.h"
#include "ui/UnitVersion.h"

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
    // A variable that is set but empty counts as not named.
    return value != nullptr && *value != '\0';
}

} // namespace

bool wantsWindows(int argc, char** argv) {
    // --headless anywhere after the program name wins over any display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0)
            return false;
    return named("DISPLAY") || named("WAYLAND_DISPLAY");
}

struct TWindowedHost::Windows {
    std::unique_ptr<TfrmMain> frmMain;
    std::unique_ptr<TFrmCheckForUpdate> frmCheckForUpdate;
    std::unique_ptr<TFrmAbout> frmAbout;
    std::unique_ptr<TFrmDebug> frmDebug;

    ~Windows() {
        // Children of none: gone before the program they show.
        frmDebug.reset();
        // The About box goes before the update dialog it was given a reference to.
        frmAbout.reset();
        frmCheckForUpdate.reset();
        frmMain.reset();
    }
};

TWindowedHost::TWindowedHost() {
    QApplication::setApplicationName(QStringLiteral("Quorandel"));
    QApplication::setWindowIcon(programIcon());
    // Closing the log or the About box while the main window hides in the tray must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
}

// The lambdas hold raw w and a reference to program, so both must outlive the returned pointer and
// the windows it keeps.
std::shared_ptr<void> TWindowedHost::open(TProgram& program, TDiagnosticLog& log) {
    auto windows = std::make_shared<Windows>();
    Windows* w = windows.get();
    const auto openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    TfrmMain::Services services;
    services.loadRules = [&program] { program.registry().loadRules(false); };
    services.rows = [&program] { return program.registry().rows(); };
    services.editWatcher = [this](const std::string&) {
        messages_.showMessage("The watcher editor is not part of this build yet.");
        return static_cast<int>(QDialog::Rejected);
    };
    services.stopProgram = [&program] {
        // Watchers stop before the event loop is told to end.
        program.stop();
        QCoreApplication::quit();
    };
    services.showAbout = [w] {
        w->frmAbout->show();
        w->frmAbout->raise();
        w->frmAbout->activateWindow();
    };
    services.showLog = [w] {
        // show() does nothing for a window already visible, so FormShow is called to refresh it in
        // place.
        if (w->frmDebug->isVisible())
            w->frmDebug->FormShow();
        else
            w->frmDebug->show();
    };
    services.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    w->frmMain = std::make_unique<TfrmMain>(std::move(services));
    // Message boxes get no parent window.
    messages_.setParent(nullptr);

    w->frmCheckForUpdate = std::make_unique<TFrmCheckForUpdate>(TFrmCheckForUpdate::Services{
        TVersion{kVersionMajor, kVersionMinor}, [] { return ReadUpdateUrl(GetSettingsFile()); }, openUrl});
    w->frmAbout = std::make_unique<TFrmAbout>(*w->frmCheckForUpdate, openUrl);
    w->frmDebug = std::make_unique<TFrmDebug>(log);

    // Once the watchers have started: without a notification area the window is the only way in.
    QTimer::singleShot(0, w->frmMain.get(), [w] { w->frmMain->startTrayWatch(); });
    windows_ = windows;
    return windows;
}

void TWindowedHost::showMainWindow() {
    // A failed lock means the caller has let the windows go, and nothing is shown.
    if (const auto windows = windows_.lock())
        windows->frmMain->showRebuilt();
}

} // namespace quorandel::ui
