/*
 * Runs the program without windows: it applies the data location, opens the log and settings, and
 * tries to become the only instance. A later start sends the default command to the first one and
 * exits. The first start builds the Linux services and TProgram, initializes it, listens for
 * second starts and runs the Qt event loop until a signal other than SIGUSR1 quits it. Shutdown
 * then stops the program, the UI-thread hand-over and the notifier threads, in that order.
 */
#include "app/UnitStartup.h"

#include "app/QtCommandEnds.h"
#include "app/QtTimer.h"
#include "app/QtUiThread.h"
#include "app/UnitInstanceMessage.h"
#include "app/UnitProgram.h"
#include "config/UnitDataFolder.h"
#include "config/UnitSettings.h"
#include "engine/NotifierThreads.h"
#include "pipeline/UnitDiagnosticLog.h"
#include "pipeline/UnitLauncherRunner.h"
#include "platform/linux/DataLocation.h"
#include "platform/linux/FileLockProbe.h"
#include "platform/linux/GioShell.h"
#include "platform/linux/InotifyChangeNotification.h"
#include "platform/linux/InstanceGuard.h"
#include "platform/linux/PosixDirectory.h"
#include "platform/linux/ProgramSignals.h"
#include "platform/linux/StderrUserMessages.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

namespace quorandel {
namespace {

// Each log entry becomes one line on standard error, flushed before returning.
void printLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace

int runProgram(platform_linux::ProgramSignals& programSignals) {
    platform_linux::StderrUserMessages messages;
    try {
        platform_linux::applyDataLocation();
    } catch (const std::exception& e) {
        // A failing data location ends the start with exit code 1 before the log or settings are
        // touched.
        messages.showMessage(e.what());
        return 1;
    }

    TDiagnosticLog log;
    log.setDataFolder(GetDataFolder());
    log.addObserver(printLine);

    // Read and written back by every start, also one that only hands over.
    TSettings settings;
    try {
        settings.FormCreate();
    } catch (const std::exception& e) {
        messages.showMessage(e.what());
    }
    log.setWindowExists(true);

    platform_linux::InstanceGuard instance;
    if (!instance.tryBecomeFirst()) {
        // The message is the single character made by adding INST_DEFAULT to u'0', so it stays one
        // digit only while that value is below 10.
        if (!SendInstanceMessage(instance, std::u16string(1, u'0' + INST_DEFAULT)))
            messages.showMessage(
                "Another instance holds the lock but could not be reached" +
                (instance.lastError().empty() ? std::string() : ": " + instance.lastError()));
        // Exit code 0 even when the hand-over failed; the failure only shows as a message.
        return 0;
    }

    QtUiThread uiThread;
    QtTimerFactory timers;
    platform_linux::InotifyChangeNotificationFactory notifications;
    platform_linux::PosixDirectory directory;
    platform_linux::GioShell shell;
    platform_linux::FileLockProbe locks;
    TLauncherRunner runner(shell, locks, platform::systemClock());
    TProgram program(TProgram::Services{{uiThread, notifications, directory},
                                        timers,
                                        messages,
                                        runner,
                                        log,
                                        settings,
                                        [&uiThread](bool busy) { uiThread.setHeld(busy); },
                                        {}});
    QtCommandEnds commandEnds(program.commands());
    // Every monitor stopped, no hand-over accepted any more, every notifier thread ended.
    const auto shutDown = [&] {
        program.stop();
        uiThread.shutdown();
        NotifierThreads::instance().joinAll();
    };
    try {
        program.init();
    } catch (const std::exception& e) {
        printLine(e.what());
        shutDown();
        return 1;
    }
    log.AppendLog("Started without windows; " + std::to_string(program.registry().fileChangesList().size()) +
                      " watcher(s) running",
                  false);

    try {
        // Each command runs on the UI thread through runAndWait, and the listener blocks until it
        // has run there or the hand-over was shut down; a listening failure is only logged.
        ListenForInstanceCommands(instance, [&](InstanceCommand command) {
            uiThread.runAndWait([&] { program.onInstanceCommand(command); });
        });
    } catch (const std::exception& e) {
        log.AppendLog(std::string("Second starts cannot reach this instance: ") + e.what(), false);
    }

    QSocketNotifier signalNotifier(programSignals.fd(), QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        // Several signals can come in one take: for SIGTERM then SIGUSR1 the loop is asked to quit
        // and the log is still saved.
        for (const int number : programSignals.take()) {
            if (number != SIGUSR1) {
                QCoreApplication::quit();
                continue;
            }
            // Without a log window, this is how the log is saved.
            try {
                log.SaveLog("Debug.txt");
                log.AppendLog("Debug.txt Created", false);
            } catch (const std::exception& e) {
                messages.showMessage(e.what());
            }
        }
    });

    const int exitCode = QCoreApplication::exec();
    // Teardown runs only after exec returns, never from inside the notifier's handler.
    shutDown();
    return exitCode;
}

} // namespace quorandel
