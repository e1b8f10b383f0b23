// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windows/HeadlessProgram.h"

#include "config/DataFolder.h"
#include "config/Settings.h"
#include "host/BackendPorts.h"
#include "host/EventLoop.h"
#include "host/HandOver.h"
#include "host/InstanceMessage.h"
#include "host/Program.h"
#include "pipeline/DiagnosticLog.h"
#include "pipeline/ThreadDispatchExecutor.h"
#include "platform/UiStepQueue.h"
#include "platform/win32/ConsoleSignals.h"
#include "platform/win32/ConsoleUserMessages.h"
#include "platform/win32/DataLocation.h"
#include "platform/win32/ProcessLauncher.h"
#include "platform/win32/Win32Instance.h"

#include <atomic>
#include <cstdio>

namespace quorandel {
namespace {

void printLine(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

// The ends of started processes reach the dispatch's commands on the loop's thread; while this exists the
// bound on running commands applies and failures are logged.
class CommandEnds {
public:
    CommandEnds(CommandBound& commands, DispatchExecutor& executor) : commands_(commands) {
        commands_.setPost([&executor](std::function<void()> step) { executor.post(std::move(step)); });
        platform_win32::ProcessLauncher::setObserver(&commands_);
    }
    ~CommandEnds() {
        platform_win32::ProcessLauncher::setObserver(nullptr);
        commands_.setPost({});
    }
    CommandEnds(const CommandEnds&) = delete;
    CommandEnds& operator=(const CommandEnds&) = delete;

private:
    CommandBound& commands_;
};

} // namespace

int runHeadlessProgram() {
    platform_win32::ConsoleUserMessages messages;
    try {
        platform_win32::applyDataLocation();
    } catch (const std::exception& e) {
        messages.showMessage(e.what());
        return 1;
    }

    DiagnosticLog log;
    log.setDataFolder(dataFolderPath());
    log.addObserver(printLine);

    // Read by every start, also one that only hands over, and completed when it lacks a key.
    Settings settings;
    try {
        settings.loadAndComplete();
    } catch (const std::exception& e) {
        messages.showMessage(e.what());
    }
    log.setWindowExists(true);

    // Declared before the instance whose receiver reads it, so that it outlives that receiver.
    std::atomic<Program*> started{nullptr};
    EventLoop loop;
    // Before the watchers start, so that Ctrl+C meanwhile still ends the program cleanly.
    platform_win32::ConsoleSignals consoleSignals([&loop] { loop.quit(0); });
    platform_win32::Win32Instance instance;
    if (const auto first = instance.tryBecomeFirst(); !first)
        return handOver(instance, first.error(), messages, false);

    // Until start-up is over a second start is answered at once and acted on afterwards.
    const auto listening = listenForInstanceCommands(
        instance,
        [&](InstanceCommand command) {
            if (Program* program = started.load()) {
                loop.runAndWait([&] { program->onInstanceCommand(command); });
                return;
            }
            loop.post([&started, command] {
                if (Program* program = started.load())
                    program->onInstanceCommand(command);
            });
        },
        RunningInstance::Headless);
    if (!listening)
        log.add(LogSeverity::Warning,
                "Second starts cannot reach this instance: " + instanceErrorText(listening.error()));

    BackendPorts ports;
    // The writer waits and launches run on threads of their own; what they report comes back to the loop.
    ThreadDispatchExecutor dispatchExecutor(
        [&] { loop.post([&dispatchExecutor] { dispatchExecutor.runPosted(); }); },
        &platform::UiStepQueue::handToCaller);
    Program program(Program::Services{
        ports.engine(loop), loop, messages, ports.runner, log, settings, &dispatchExecutor, {}});
    CommandEnds commandEnds(program.commands(), dispatchExecutor);
    // Every monitor stopped, what was queued run, no hand-over accepted any more, every notifier ended.
    const auto shutDown = [&] {
        program.stop();
        loop.shutdown();
        ports.notifierThreads.joinAll();
    };
    try {
        program.init();
    } catch (const std::exception& e) {
        printLine(e.what());
        shutDown();
        return 1;
    }
    log.add("Started without windows; " + std::to_string(program.registry().runningMonitors().size()) +
                " watcher(s) running",
            false);
    started = &program;

    const int exitCode = loop.run();
    started = nullptr;
    shutDown();
    consoleSignals.release();
    return exitCode;
}

} // namespace quorandel
