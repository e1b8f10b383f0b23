// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"

#include "app/QtCommandEnds.h"
#include "app/QtTimer.h"
#include "app/QtUiThread.h"
#include "config/DataFolder.h"
#include "config/Settings.h"
#include "host/BackendPorts.h"
#include "host/HandOver.h"
#include "host/InstanceMessage.h"
#include "host/Program.h"
#include "host/ProgramHost.h"
#include "pipeline/DiagnosticLog.h"
#include "pipeline/ThreadDispatchExecutor.h"
#include "platform/UiStepQueue.h"
#include "platform/linux/DataLocation.h"
#include "platform/linux/InstanceGuard.h"
#include "platform/linux/JournalStream.h"
#include "platform/linux/ProgramSignals.h"
#include "platform/linux/StderrUserMessages.h"
#include "platform/linux/StderrWriter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <memory>

namespace quorandel {
namespace {

// Never blocks: a standard error nobody reads drops lines instead of halting the watchers.
void printLine(const std::string& line) {
    platform_linux::StderrWriter::standardError().writeLine(line);
}

// The event loop writes standard error's backlog as its reader makes room.
class StderrDrain {
public:
    explicit StderrDrain(platform_linux::StderrWriter& writer) : writer_(writer) {
        if (writer.waitableFd() < 0)
            return;
        notifier_ = std::make_unique<QSocketNotifier>(writer.waitableFd(), QSocketNotifier::Write);
        notifier_->setEnabled(false);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            if (writer_.flush())
                notifier_->setEnabled(false);
        });
        // Lines may come from any thread; the notifier is the UI thread's.
        writer.setOnBacklog([notifier = notifier_.get()] {
            QMetaObject::invokeMethod(
                notifier, [notifier] { notifier->setEnabled(true); }, Qt::QueuedConnection);
        });
    }
    ~StderrDrain() { writer_.setOnBacklog({}); }
    StderrDrain(const StderrDrain&) = delete;
    StderrDrain& operator=(const StderrDrain&) = delete;

private:
    platform_linux::StderrWriter& writer_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace

int runProgram(platform_linux::ProgramSignals& programSignals, ProgramHost* host) {
    StderrDrain stderrDrain(platform_linux::StderrWriter::standardError());
    // Under the service manager every line says how much it matters, and the journal adds the time.
    const bool journal = platform_linux::standardErrorIsJournal();
    platform_linux::StderrUserMessages stderrMessages(journal);
    platform::UserMessages& messages = host ? host->messages() : stderrMessages;
    try {
        platform_linux::applyDataLocation();
    } catch (const std::exception& e) {
        messages.showMessage(e.what());
        return 1;
    }

    DiagnosticLog log;
    log.setDataFolder(dataFolderPath());
    if (journal)
        log.addObserver(
            [](const LogEntry& entry) { printLine(journalPrefix(entry.severity) + entry.message); });
    else
        log.addObserver(printLine);

    // Read by every start, also one that only hands over, and completed when it lacks a key.
    Settings settings;
    try {
        settings.loadAndComplete();
    } catch (const std::exception& e) {
        messages.showMessage(e.what());
    }
    log.setWindowExists(true);

    // The program a second start is handed to, once it has started. Declared before the instance guard
    // whose listener reads it, so that it outlives that listener.
    std::atomic<Program*> started{nullptr};
    // Before the instance guard, so that its receiver is gone before the hand-over it uses.
    QtUiThread uiThread;
    platform_linux::InstanceGuard instance;
    // One copy per data folder too: another runtime folder (a service, a login shell) is no second home.
    instance.setDataFolder(dataFolderPath());
    if (const auto first = instance.tryBecomeFirst(); !first) {
        // A box that says why the hand-over failed must not outlive SIGTERM or Ctrl+C.
        QSocketNotifier stopNotifier(programSignals.fd(), QSocketNotifier::Read);
        QObject::connect(&stopNotifier, &QSocketNotifier::activated, [&programSignals, host] {
            programSignals.take();
            if (host)
                QMetaObject::invokeMethod(QCoreApplication::instance(), "closeAllWindows");
        });
        return handOver(instance, first.error(), messages, host != nullptr);
    }

    // Listening starts right after the lock is taken, so a second start during a long start-up finds
    // the socket. Until start-up is over its command is answered at once and acted on afterwards.
    try {
        const auto listening = listenForInstanceCommands(
            instance,
            [&](InstanceCommand command) {
                if (Program* program = started.load()) {
                    uiThread.runAndWait([&] { program->onInstanceCommand(command); });
                    return;
                }
                QMetaObject::invokeMethod(
                    &uiThread,
                    [&started, command] {
                        if (Program* program = started.load())
                            program->onInstanceCommand(command);
                    },
                    Qt::QueuedConnection);
            },
            host ? RunningInstance::WithWindows : RunningInstance::Headless);
        if (!listening)
            log.add(LogSeverity::Warning,
                    "Second starts cannot reach this instance: " + instanceErrorText(listening.error()));
    } catch (const std::exception& e) {
        log.add(LogSeverity::Warning, std::string("Second starts cannot reach this instance: ") + e.what());
    }
    if (const auto& problem = instance.dataFolderLockProblem())
        log.add(LogSeverity::Warning,
                "A copy started with another runtime folder is not kept off this data folder: " +
                    instanceErrorText(*problem));

    QtTimerFactory timers;
    BackendPorts ports;
    // The writer waits and launches run on threads of their own; what they report comes back here.
    QObject dispatchContext;
    ThreadDispatchExecutor dispatchExecutor(
        [&] {
            QMetaObject::invokeMethod(
                &dispatchContext, [&dispatchExecutor] { dispatchExecutor.runPosted(); },
                Qt::QueuedConnection);
        },
        &platform::UiStepQueue::handToCaller);
    Program program(Program::Services{
        ports.engine(uiThread), timers, messages, ports.runner, log, settings, &dispatchExecutor,
        host ? std::function<void()>([host] { host->showMainWindow(); }) : std::function<void()>(),
        host ? std::function<void()>([host] { host->refreshWatcherList(); }) : std::function<void()>(),
        platform_linux::manualPageInstalled()});
    const auto windows = host ? host->open(program, log, settings) : nullptr;
    QtCommandEnds commandEnds(program.commands(), [&dispatchExecutor](std::function<void()> step) {
        dispatchExecutor.post(std::move(step));
    });
    // Every monitor stopped, no hand-over accepted any more, every notifier thread ended.
    const auto shutDown = [&] {
        program.stop();
        uiThread.shutdown();
        ports.notifierThreads.joinAll();
    };
    try {
        program.init();
    } catch (const std::exception& e) {
        printLine(journal ? journalPrefix(LogSeverity::Failure) + std::string(e.what()) : e.what());
        // Started from the desktop there is no terminal to read it in.
        if (host)
            messages.showMessage(e.what());
        shutDown();
        return 1;
    }
    log.add(std::string(host ? "Started; " : "Started without windows; ") +
                std::to_string(program.registry().runningMonitors().size()) + " watcher(s) running",
            false);
    started = &program;

    QSocketNotifier signalNotifier(programSignals.fd(), QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
        for (const int number : programSignals.take()) {
            if (number != SIGUSR1) {
                QCoreApplication::quit();
                continue;
            }
            // Without a log window, this is how the log is saved.
            try {
                log.saveTo("Debug.txt");
                log.add("Debug.txt Created", false);
            } catch (const std::exception& e) {
                messages.showMessage(e.what());
            }
        }
    });

    const int exitCode = QCoreApplication::exec();
    started = nullptr;
    shutDown();
    return exitCode;
}

} // namespace quorandel
