#pragma once

#include "pipeline/CommandRunner.h"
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
MaxRunningCommands readMaxRunningCommands(const std::string& settingsFile);

// Runs the dispatch's commands through another runner, at most a given number at once: a command
// started while that many run waits, in order, until one ends. Nothing waits on the UI thread: a
// waiting command is only queued, and it starts from the UI thread when a running one has ended; the log
// says when a command waits and when it starts after waiting. It reports every failure of a command in
// the log and to onFailure, never in a box: a command that cannot start, and a process that ends with
// an exit code other than 0, by a signal or past its time limit (with the last lines of its standard
// error). Every operation runs on the UI thread except processStarted, processEnded and timeLimitMs.
class CommandBound final : public CommandRunner, public platform::ProcessObserver {
public:
    struct Services {
        CommandRunner& inner;
        LogSink appendLog;
        // The watcher whose files are being dispatched.
        std::function<std::string()> currentWatcher;
        // Told of each failure besides the log: the watcher, and the log line's text after "<watcher>: ".
        std::function<void(const std::string& watcher, const std::string& text)> onFailure = {};
    };

    explicit CommandBound(Services services);

    // Runs a step on the UI thread later, without waiting for it; until one is set, the ends of
    // processes are not seen and no limit applies.
    void setPost(std::function<void(std::function<void()>)> post);
    // At most this many commands at once; 0 or less: no limit.
    void setLimit(long long limit) { limit_ = limit; }
    long long limit() const { return limit_; }
    // COMMAND_TIMEOUT_MS: a process still running after this many ms is stopped; 0: never.
    void setTimeLimit(long long milliseconds) { timeLimitMs_ = milliseconds; }

    // The clean stop: the waiting commands are owed, so they start now, past the limit.
    void startOwed();

    // Commands that have a process still running, and commands waiting to start.
    std::size_t running() const { return running_; }
    std::size_t waiting() const { return waiting_.size(); }

    std::error_code executeCommand(const CommandToRun& command) override;
    void executeVerb(const std::string& verb, const std::string& path) override;
    bool fileExists(const std::string& path) override { return services_.inner.fileExists(path); }
    std::vector<UnlockWait> waitForFilesUnlock(const std::vector<std::string>& paths,
                                               long long limitMs) override {
        return services_.inner.waitForFilesUnlock(paths, limitMs);
    }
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
        std::string text() const;
    };
    struct Started {
        Command command;
        int processes = 0; // guarded by mutex_
    };

    bool bounded() const { return limit_ > 0 && post_; }
    std::error_code start(const Command& command);
    void ended(const std::shared_ptr<Started>& started, platform::ProcessEnd end);
    void startWaiting();
    void reportFailure(const std::string& watcher, const std::string& text);
    void wait(Command command);

    Services services_;
    std::function<void(std::function<void()>)> post_;
    long long limit_ = 0;
    std::atomic<long long> timeLimitMs_ = 0;
    std::size_t running_ = 0;
    std::deque<Command> waiting_;

    // Steps posted before this object went away find it gone.
    std::shared_ptr<CommandBound*> self_ = std::make_shared<CommandBound*>(this);

    std::mutex mutex_;
    std::shared_ptr<Started> starting_;
    std::unordered_map<long long, std::shared_ptr<Started>> byPid_;
};

} // namespace quorandel
