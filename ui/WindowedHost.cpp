// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowedHost.h"

#include "config/AutostartEntry.h"
#include "config/DataFolder.h"
#include "config/UpdateCheck.h"
#include "host/Program.h"
#include "host/QtOptions.h"
#include "pipeline/LauncherRunner.h"
#include "pipeline/WatcherRowText.h"
#include "platform/Clock.h"
#include "platform/PathRules.h"
#include "platform/linux/FileLockProbe.h"
#include "platform/linux/GioFileTypes.h"
#include "platform/linux/GioShell.h"
#include "platform/linux/PosixDirectory.h"
#include "platform/linux/ProgramAutostart.h"
#include "ui/AboutBox.h"
#include "ui/AutostartToggle.h"
#include "ui/CommandTestDialog.h"
#include "ui/FailureLogLines.h"
#include "ui/FailureNotifier.h"
#include "ui/FileTypesDialog.h"
#include "ui/Icons.h"
#include "ui/LogWindow.h"
#include "ui/MainWindow.h"
#include "ui/NotificationAreaWatch.h"
#include "ui/UpdateCheckDialog.h"
#include "ui/Version.h"
#include "ui/WatcherEditor.h"
#include "ui/X11StartupNotifier.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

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

namespace {

// Startup notification for the applications the program opens, on X11 only, from before the watchers start
// until the windows go.
class InstalledStartupNotifier {
public:
    InstalledStartupNotifier() : notifier_(X11StartupNotifier::forApplication()) {
        platform_linux::setStartupNotifier(notifier_.get());
    }
    InstalledStartupNotifier(const InstalledStartupNotifier&) = delete;
    InstalledStartupNotifier& operator=(const InstalledStartupNotifier&) = delete;
    ~InstalledStartupNotifier() { platform_linux::setStartupNotifier(nullptr); }

private:
    std::unique_ptr<X11StartupNotifier> notifier_;
};

} // namespace

struct WindowedHost::Windows {
    InstalledStartupNotifier startupNotifier;
    // What the editor's dialogs use: the desktop's file types, and a runner of their own for the test
    // dialog's Execute.
    platform_linux::GioFileTypes fileTypes;
    platform_linux::PosixDirectory directory;
    platform_linux::GioShell shell;
    platform_linux::FileLockProbe locks;
    LauncherRunner runner{shell, locks, platform::systemClock()};

    std::unique_ptr<NotificationAreaWatch> notificationArea;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<UpdateCheckDialog> updateCheck;
    std::unique_ptr<AboutBox> aboutBox;
    std::unique_ptr<WatcherEditor> editor;
    std::unique_ptr<LogWindow> logWindow;
    std::unique_ptr<FileTypesDialog> fileTypesDialog;
    std::unique_ptr<CommandTestDialog> commandTest;
    std::unique_ptr<FailureNotifier> notifier;

    DiagnosticLog* log = nullptr;
    DiagnosticLog::ObserverId failureLines = 0;
    // The captions of the watchers listed last, and the start failures already reported.
    std::vector<std::string> captions;
    std::map<std::string, std::string> startFailures;

    // Reports each watcher of a rebuild that could not start, once for each reason.
    void reportStartFailures(const std::vector<WatcherRow>& rows) {
        std::map<std::string, std::string> failures;
        captions.clear();
        for (const WatcherRow& row : rows) {
            if (isAddRow(row))
                continue;
            captions.push_back(row.caption);
            if (row.loadErr == LoadError::LE_NONE)
                continue;
            std::string mark = watcherCaptionMark(row);
            mark.erase(0, mark.find_first_not_of(' '));
            failures[row.caption] =
                "cannot start - " + mark + " " + (row.loadError.empty() ? row.folder : row.loadError);
        }
        for (const auto& [caption, text] : failures) {
            const auto known = startFailures.find(caption);
            if (known == startFailures.end() || known->second != text)
                notifier->report(QString::fromStdString(caption), QString::fromStdString(text));
        }
        startFailures = std::move(failures);
    }

    ~Windows() {
        if (log)
            log->removeObserver(failureLines);
        // Gone before the windows they are transient for, and all before the program they show.
        logWindow.reset();
        commandTest.reset();
        fileTypesDialog.reset();
        editor.reset();
        notifier.reset();
        aboutBox.reset();
        updateCheck.reset();
        mainWindow.reset();
        notificationArea.reset();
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
    services.reloadWatchers = [&program] { program.reloadWatchers(); };
    services.rows = [&program, w] {
        auto rows = program.registry().rows();
        w->reportStartFailures(rows);
        return rows;
    };
    services.editWatcher = [w, &program](const std::string& filename) {
        const int result = w->editor->show(filename);
        // Saved for another folder, the watcher left its file: it is gone on purpose, as by Delete.
        std::error_code error;
        if (result == QDialog::Accepted && !filename.empty() &&
            !std::filesystem::exists(std::filesystem::symlink_status(platform::nativePath(filename), error)))
            program.forgetWatcher(filename);
        return result;
    };
    services.deleteWatcher = [&program](const std::string& file) { program.deleteWatcher(file); };
    services.stopProgram = [&program] {
        program.stop();
        QCoreApplication::quit();
    };
    services.showAbout = [w] {
        w->aboutBox->show();
        w->aboutBox->raise();
        w->aboutBox->activateWindow();
    };
    services.logFailure = [&log](const std::string& text) { log.add(LogSeverity::Failure, text); };
    services.showLog = [w] {
        if (w->logWindow->isVisible())
            w->logWindow->refill();
        else
            w->logWindow->show();
        // Looked at: the tray icon stops calling for attention.
        w->notifier->acknowledge();
    };
    services.setPaused = [&program, &log](bool paused) {
        program.setPaused(paused);
        log.add(paused ? "All watchers paused: files that arrive wait until they are resumed"
                       : "All watchers resumed",
                false);
    };
    services.trayAvailable = [w] { return w->notificationArea->present(); };
    w->notificationArea = std::make_unique<NotificationAreaWatch>();
    w->mainWindow = std::make_unique<MainWindow>(std::move(services));
    QObject::connect(w->notificationArea.get(), &NotificationAreaWatch::changed, w->mainWindow.get(),
                     [w] { w->mainWindow->onNotificationAreaChanged(); });

    w->updateCheck = std::make_unique<UpdateCheckDialog>(
        UpdateCheckDialog::Services{Version{kVersionMajor, kVersionMinor},
                                    [&settings] { return readUpdateUrl(settings); }, openUrl},
        w->mainWindow.get());
    // Owned by the main window.
    new AutostartToggle(*w->mainWindow, {platform_linux::programAutostartEnabled,
                                         [](bool enable) { platform_linux::setProgramAutostart(enable); }});

    w->aboutBox = std::make_unique<AboutBox>(*w->updateCheck, openUrl, w->mainWindow.get());
    w->aboutBox->setUpdateCheckOffered(QUORANDEL_UPDATE_CHECK);
    // The editor's dialogs first: it is made over them.
    w->fileTypesDialog = std::make_unique<FileTypesDialog>(w->fileTypes);
    w->commandTest = std::make_unique<CommandTestDialog>(w->directory, w->runner);
    // Every dialog is transient for the main window; the editor's own dialogs for the editor.
    w->editor =
        std::make_unique<WatcherEditor>(settings, *w->fileTypesDialog, *w->commandTest, w->mainWindow.get());
    w->fileTypesDialog->setParent(w->editor.get(), w->fileTypesDialog->windowFlags());
    w->commandTest->setParent(w->editor.get(), w->commandTest->windowFlags());
    w->logWindow = std::make_unique<LogWindow>(log);

    w->notifier = std::make_unique<FailureNotifier>(
        FailureNotifier::Services{QDBusConnection::sessionBus(),
                                  [w](const QString& title, const QString& text) {
                                      return w->mainWindow->showTrayMessage(title, text);
                                  },
                                  {}});
    QObject::connect(w->notifier.get(), &FailureNotifier::logRequested, w->mainWindow.get(),
                     [w] { w->mainWindow->showLog(); });
    QObject::connect(w->notifier.get(), &FailureNotifier::failingChanged, w->mainWindow.get(),
                     [w] { w->mainWindow->setFailingWatchers(w->notifier->failingWatchers()); });
    w->log = &log;
    w->failureLines = log.addObserver([w](const std::string& entry) {
        if (const auto failure = failureInLogEntry(entry, w->captions))
            w->notifier->report(QString::fromStdString(failure->watcher),
                                QString::fromStdString(failure->text));
    });
    log_ = &log;

    // Once the watchers have started: without a notification area the window is the only way in. From
    // then on the program runs unattended: what the core reports goes to the log and a notification.
    QTimer::singleShot(0, w->mainWindow.get(), [this, w, &program] {
        w->reportStartFailures(program.registry().rows());
        w->mainWindow->startTrayWatch();
        // The core's own failures: a command that cannot start, ends with an exit code or a signal, or
        // runs out of time.
        program.setFailureHandler([this](const std::string& watcher, const std::string& text) {
            if (const auto windows = windows_.lock())
                windows->notifier->report(QString::fromStdString(watcher), QString::fromStdString(text));
        });
        messages_.setUnattended([this](const std::string& watcher, const std::string& text) {
            log_->add(LogSeverity::Failure, watcher.empty() ? text : watcher + ": " + text);
            if (const auto windows = windows_.lock())
                windows->notifier->report(QString::fromStdString(watcher), QString::fromStdString(text));
        });
    });
    windows_ = windows;
    return windows;
}

void WindowedHost::refreshWatcherList() {
    if (const auto windows = windows_.lock())
        windows->mainWindow->fillFromRows();
}

void WindowedHost::showMainWindow() {
    if (const auto windows = windows_.lock())
        windows->mainWindow->showRebuilt();
}

} // namespace quorandel::ui
