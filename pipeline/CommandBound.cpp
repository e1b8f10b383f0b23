#include "pipeline/CommandBound.h"

#include "config/IniInteger.h"
#include "config/ProfileFile.h"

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
    return verb.empty() ? line : "Explorer: (" + verb + ") " + line;
}

CommandBound::CommandBound(Services services) : services_(std::move(services)) {}

void CommandBound::setPost(std::function<void(std::function<void()>)> post) {
    post_ = std::move(post);
}

int CommandBound::executeCommand(const std::string& commandLine) {
    Command command{services_.currentWatcher ? services_.currentWatcher() : std::string(), commandLine, {}};
    if (bounded() && running_ >= static_cast<std::size_t>(limit_)) {
        // Started later, from the UI thread; a launch that fails then is reported there.
        wait(std::move(command));
        return 0;
    }
    return start(command);
}

void CommandBound::wait(Command command) {
    services_.appendLog(command.watcher + ": waiting for a free slot, " + std::to_string(running_) +
                        " running - " + command.text());
    waiting_.push_back(std::move(command));
}

void CommandBound::executeVerb(const std::string& verb, const std::string& path) {
    Command command{services_.currentWatcher ? services_.currentWatcher() : std::string(), path, verb};
    if (bounded() && running_ >= static_cast<std::size_t>(limit_)) {
        wait(std::move(command));
        return;
    }
    start(command);
}

int CommandBound::start(const Command& command) {
    auto started = std::make_shared<Started>();
    started->command = command;
    {
        std::lock_guard lock(mutex_);
        starting_ = started;
    }
    int result = 0;
    try {
        if (command.verb.empty())
            result = services_.inner.executeCommand(command.line);
        else
            services_.inner.executeVerb(command.verb, command.line);
    } catch (...) {
        std::lock_guard lock(mutex_);
        starting_.reset();
        throw;
    }
    std::lock_guard lock(mutex_);
    starting_.reset();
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

void CommandBound::ended(const std::shared_ptr<Started>& started, platform::ProcessEnd end) {
    if (end.signalled || end.code != 0) {
        const std::string how = end.signalled ? "killed by signal " + std::to_string(end.code)
                                              : "exit code " + std::to_string(end.code);
        services_.appendLog(started->command.watcher + ": " + how + " - " + started->command.text(),
                            LogSeverity::Failure);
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
        if (const int code = start(command); code != 0)
            services_.messages.showLaunchError(command.watcher, command.text(),
                                               services_.inner.errorText(code));
    }
}

void CommandBound::startOwed() {
    while (!waiting_.empty()) {
        const Command command = std::move(waiting_.front());
        waiting_.pop_front();
        services_.appendLog(command.watcher + ": started after waiting - " + command.text());
        // No box at the end of the session: the log says it.
        if (const int code = start(command); code != 0)
            services_.appendLog(command.watcher + ": " + services_.inner.errorText(code) + " - " +
                                    command.text(),
                                LogSeverity::Failure);
    }
}

} // namespace quorandel
