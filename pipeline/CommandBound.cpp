#include "pipeline/CommandBound.h"

#include "config/IniInteger.h"
#include "config/ProfileFile.h"
#include "pipeline/ErrorOutput.h"

#include <stdexcept>

namespace quorandel {

MaxRunningCommands readMaxRunningCommands(const std::string& settingsFile) {
    const std::string text =
        ProfileFile(settingsFile).readString("EXECUTE_SETTINGS", "MAX_RUNNING_COMMANDS", "0");
    MaxRunningCommands result;
    try {
        result.value = parseStrictInt(text);
    } catch (const std::exception& e) {
        result.error =
            "MAX_RUNNING_COMMANDS in " + settingsFile + ": " + e.what() + "; commands are not bounded";
    }
    return result;
}

std::string CommandBound::Command::text() const {
    return verb.empty() ? run.line : "Explorer: (" + verb + ") " + run.line;
}

CommandBound::CommandBound(Services services) : services_(std::move(services)) {}

void CommandBound::setPost(std::function<void(std::function<void()>)> post) {
    post_ = std::move(post);
}

std::error_code CommandBound::executeCommand(const CommandToRun& run) {
    Command command{services_.currentWatcher ? services_.currentWatcher() : std::string(), run, {}};
    if (bounded() && running_ >= static_cast<std::size_t>(limit_)) {
        // Started later, from the UI thread; a launch that fails then is reported there.
        wait(std::move(command));
        return {};
    }
    return start(command);
}

void CommandBound::wait(Command command) {
    services_.appendLog(command.watcher + ": waiting for a free slot, " + std::to_string(running_) +
                        " running - " + command.text());
    waiting_.push_back(std::move(command));
}

void CommandBound::executeVerb(const std::string& verb, const std::string& path) {
    Command command{services_.currentWatcher ? services_.currentWatcher() : std::string(),
                    CommandToRun{path, {}}, verb};
    if (bounded() && running_ >= static_cast<std::size_t>(limit_)) {
        wait(std::move(command));
        return;
    }
    start(command);
}

std::error_code CommandBound::start(const Command& command) {
    auto started = std::make_shared<Started>();
    started->command = command;
    {
        std::lock_guard lock(mutex_);
        starting_ = started;
    }
    std::error_code result;
    try {
        if (command.verb.empty())
            result = services_.inner.executeCommand(command.run);
        else
            services_.inner.executeVerb(command.verb, command.run.line);
    } catch (...) {
        std::lock_guard lock(mutex_);
        starting_.reset();
        throw;
    }
    {
        std::lock_guard lock(mutex_);
        starting_.reset();
    }
    if (result)
        reportFailure(command.watcher,
                      "cannot start - " + command.text() + ": " +
                          (command.run.unsplittable.empty() ? services_.inner.errorText(result)
                                                            : command.run.unsplittable));
    // A command that started no process of its own (the desktop opened it elsewhere, or it failed) is
    // not running.
    if (started->processes > 0)
        ++running_;
    return result;
}

void CommandBound::processStarted(long long pid) {
    std::lock_guard lock(mutex_);
    if (!starting_)
        return;
    ++starting_->processes;
    byPid_[pid] = starting_;
}

void CommandBound::processEnded(long long pid, platform::ProcessEnd end) {
    std::shared_ptr<Started> started;
    {
        std::lock_guard lock(mutex_);
        const auto found = byPid_.find(pid);
        if (found == byPid_.end())
            return;
        started = std::move(found->second);
        byPid_.erase(found);
    }
    if (!post_)
        return;
    post_([self = std::weak_ptr<CommandBound*>(self_), started, end] {
        if (const auto alive = self.lock())
            (*alive)->ended(started, end);
    });
}

void CommandBound::reportFailure(const std::string& watcher, const std::string& text) {
    services_.appendLog(watcher + ": " + text, LogSeverity::Failure);
    if (services_.onFailure)
        services_.onFailure(watcher, text);
}

void CommandBound::ended(const std::shared_ptr<Started>& started, platform::ProcessEnd end) {
    std::string how;
    if (end.timedOutAfterMs > 0)
        how = "timed out after " + std::to_string(end.timedOutAfterMs) + " ms";
    else if (end.signalled)
        how = "killed by signal " + std::to_string(end.code);
    else if (end.code != 0)
        how = "exit code " + std::to_string(end.code);
    if (!how.empty()) {
        const std::string& watcher = started->command.watcher;
        reportFailure(watcher, how + " - " + started->command.text());
        // Why it failed, under the line that says it did.
        for (const std::string& line : errorOutputLines(end))
            services_.appendLog(watcher + ": stderr: " + line, LogSeverity::Failure);
    }
    bool done = false;
    {
        std::lock_guard lock(mutex_);
        done = --started->processes == 0;
    }
    if (done && running_ > 0) {
        --running_;
        startWaiting();
    }
}

void CommandBound::startWaiting() {
    while (!waiting_.empty() && (!bounded() || running_ < static_cast<std::size_t>(limit_))) {
        const Command command = std::move(waiting_.front());
        waiting_.pop_front();
        services_.appendLog(command.watcher + ": started after waiting - " + command.text());
        start(command);
    }
}

void CommandBound::startOwed() {
    while (!waiting_.empty()) {
        const Command command = std::move(waiting_.front());
        waiting_.pop_front();
        services_.appendLog(command.watcher + ": started after waiting - " + command.text());
        start(command);
    }
}

} // namespace quorandel
