// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/Settings.h"
#include "pipeline/CommandRunner.h"
#include "pipeline/DispatchExecutor.h"
#include "pipeline/LogSink.h"
#include "platform/ProcessObserver.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quorandel {

// The optional MAX_RUNNING_COMMANDS of [EXECUTE_SETTINGS]: 0 (no limit) when absent; a text that is no
// whole number gives no limit and an error naming the key and the file.
struct MaxRunningCommands {
    long long value = 0;
    std::string error;
};
MaxRunningCommands readMaxRunningCommands(const Settings& settings);

// Runs the dispatch's commands through another runner, at most a given number at once, counting every
// watcher's: a command started while that many run (or while others wait) waits, in order, until one
// ends. Commands are launched strictly in the order they came, whichever watcher's thread brought them:
// one launch at a time while bounded, the next once the one before has returned. Nobody waits for a slot: a
// waiting command is only queued, and it starts on the starter lane when a running one has ended; the log
// says when a command waits and when it starts after waiting. It reports every failure of a command in the
// log and to onFailure, under the watcher the command came with, never in a box: a command that cannot start,
// and a process that ends with an exit code other than 0, by a signal or past its time limit (with the last
// lines of its standard error). The commands may come from any thread; the log lines and failures reach the
// UI thread through the post, in order. The setters are for the set-up, before any command runs.
class CommandBound final : public CommandRunner, public platform::ProcessObserver {
public:
    struct Services {
        CommandRunner& inner;
        // UI thread; reached through the post once one is set.
        LogSink appendLog;
        // Told of each failure besides the log, on the UI thread: the watcher, and the log line's text
        // after "<watcher>: ".
        std::function<void(const std::string& watcher, const std::string& text)> onFailure = {};
        // Where waiting commands start, one after another; none: on the thread that freed the slot.
        std::unique_ptr<DispatchExecutor::Lane> starter = {};
    };

    explicit CommandBound(Services services);

    // Runs a step on the UI thread later, without waiting for it, after those posted before; until one
    // is set, the ends of processes are not seen, no limit applies and the log is written at once.
    void setPost(std::function<void(std::function<void()>)> post);
    // At most this many commands at once; 0 or less: no limit.
    void setLimit(long long limit);
    long long limit() const;
    // COMMAND_TIMEOUT_MS: a process still running after this many ms is stopped; 0: never.
    void setTimeLimit(long long milliseconds) { timeLimitMs_ = milliseconds; }

    // The clean stop: the waiting commands are owed, so they start now, past the limit, on this thread.
    void startOwed();

    // Commands that have a process still running (or hold a slot to start one), and commands waiting.
    std::size_t running() const;
    std::size_t waiting() const;

    std::error_code executeCommand(const CommandToRun& command) override;
    void executeVerb(const std::string& verb, const std::string& path, const std::string& watcher) override;
    bool fileExists(const std::string& path) override { return services_.inner.fileExists(path); }
    std::vector<UnlockWait> waitForFilesUnlock(const std::vector<std::string>& paths,
                                               long long limitMs) override {
        return services_.inner.waitForFilesUnlock(paths, limitMs);
    }
    platform::FileLocks::Hold fileHold(const std::string& path, bool nameWriter) override {
        return services_.inner.fileHold(path, nameWriter);
    }
    platform::FileLocks::Stamp fileStamp(const std::string& path) override {
        return services_.inner.fileStamp(path);
    }
    std::chrono::steady_clock::time_point now() override { return services_.inner.now(); }
    platform::ArgumentLimits argumentLimits() override { return services_.inner.argumentLimits(); }
    CommandToRun formatCommand(const std::string& command, const std::string& fullfilename) override {
        return services_.inner.formatCommand(command, fullfilename);
    }
    CommandToRun formatBatchCommand(const std::string& command,
                                    const std::vector<std::string>& files) override {
        return services_.inner.formatBatchCommand(command, files);
    }
    std::string errorText(const std::error_code& error) override { return services_.inner.errorText(error); }

    void processStarted(long long pid) override;
    void processEnded(long long pid, platform::ProcessEnd end) override;
    long long timeLimitMs() const override { return timeLimitMs_; }

private:
    struct Command {
        std::string watcher;
        CommandToRun run; // for a verb: the file as its line
        std::string verb; // empty for a command line
        // Logged as waiting for a slot; one held back only behind another's launch is not.
        bool announced = false;
        std::string text() const;
    };
    struct Started {
        Command command;
        // Guarded by mutex_. The slot is freed once no process runs and the start has returned.
        int processes = 0;
        bool starting = true;
    };

    // Under mutex_.
    bool bounded() const { return limit_ > 0 && post_; }
    bool slotFree() const { return !bounded() || running_ < static_cast<std::size_t>(limit_); }
    // A command may be launched now: a slot is free and no command granted one before is still being
    // launched, so launches follow the order the slots were granted in.
    bool mayLaunch() const { return slotFree() && (!bounded() || launching_ == 0); }
    // Takes a slot for a command about to be launched.
    void grantLocked();
    // The launch has returned: the next command may go. True when a waiting one can start now.
    bool launchedLocked();
    std::error_code submit(Command command);
    // Starts a command that holds a slot; the slot is freed when it started no process. inLoop: the
    // caller starts the waiting commands after it itself.
    std::error_code start(const Command& command, bool inLoop = false);
    void freeSlot();
    // Starts the waiting commands that have a slot now, in order, on the starter lane.
    void startWaiting();
    void startReady();
    void reportFailure(const std::string& watcher, const std::string& text);
    void reportEnd(const Command& command, const platform::ProcessEnd& end);
    // On the UI thread, after every line posted before.
    void toUiThread(std::function<void()> step);
    // An info line to the UI thread, with mutex_ held.
    void logLocked(std::string line);

    Services services_;
    std::atomic<long long> timeLimitMs_ = 0;

    mutable std::mutex mutex_;
    std::function<void(std::function<void()>)> post_;
    long long limit_ = 0;
    std::size_t running_ = 0;
    // Commands granted a slot while bounded whose launch has not returned yet.
    std::size_t launching_ = 0;
    std::deque<Command> waiting_;
    std::unordered_map<long long, std::shared_ptr<Started>> byPid_;

    // Steps posted before this object went away find it gone.
    std::shared_ptr<CommandBound*> self_ = std::make_shared<CommandBound*>(this);
    // The command being started on this thread: the spawner tells of its processes on the starting
    // thread, and several threads start commands at once.
    struct Starting {
        const CommandBound* bound = nullptr;
        std::shared_ptr<Started> started;
    };
    static thread_local Starting starting_;

    // Last: its thread ends before anything it uses goes.
    std::unique_ptr<DispatchExecutor::Lane> starter_;
};

} // namespace quorandel
