// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/CommandBound.h"

#include "config/IniInteger.h"
#include "config/ProfileFile.h"
#include "pipeline/ErrorOutput.h"

#include <stdexcept>

namespace quorandel {

// Reads the setting as an integer. Any exception from the read (for example a text that is no
// whole number) leaves value at 0, which means no limit, and puts the key, the file and the reason
// into error for the caller to report.
MaxRunningCommands readMaxRunningCommands(const Settings& settings) {
    MaxRunningCommands result;
    try {
        result.value = settings.integer(Setting::MaxRunningCommands);
    } catch (const std::exception& e) {
        result.error =
            "MAX_RUNNING_COMMANDS in " + settings.path() + ": " + e.what() + "; commands are not bounded";
    }
    return result;
}

// There is one record per thread. processStarted is called on the launching thread, so it finds
// the command that thread is launching even while other threads launch theirs.
thread_local CommandBound::Starting CommandBound::starting_;

std::string CommandBound::Command::text() const {
    // A verb shows in parentheses before its file. For example, verb "print" on "a.txt" gives
    // "Explorer: (print) a.txt".
    return verb.empty() ? run.line : "Explorer: (" + verb + ") " + run.line;
}

CommandBound::CommandBound(Services services)
    : services_(std::move(services)), starter_(std::move(services_.starter)) {}

void CommandBound::setPost(std::function<void(std::function<void()>)> post) {
    std::lock_guard lock(mutex_);
    post_ = std::move(post);
}

void CommandBound::setLimit(long long limit) {
    std::lock_guard lock(mutex_);
    limit_ = limit;
}

long long CommandBound::limit() const {
    std::lock_guard lock(mutex_);
    return limit_;
}

std::size_t CommandBound::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::size_t CommandBound::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

void CommandBound::toUiThread(std::function<void()> step) {
    std::function<void(std::function<void()>)> post;
    {
        std::lock_guard lock(mutex_);
        post = post_;
    }
    // Without a post the step runs at once on the caller's thread. With a post, the weak pointer
    // turns a step that outlives this object into a no-op.
    if (!post) {
        step();
        return;
    }
    post([self = std::weak_ptr<CommandBound*>(self_), step = std::move(step)] {
        if (self.lock())
            step();
    });
}

void CommandBound::logLocked(std::string line) {
    if (!post_) {
        services_.appendLog(line);
        return;
    }
    // This is called with mutex_ held, so the post happens under the lock. A waiting line is
    // therefore posted before the "started after waiting" line of the same command.
    post_([self = std::weak_ptr<CommandBound*>(self_), line = std::move(line)] {
        if (const auto alive = self.lock())
            (*alive)->services_.appendLog(line);
    });
}

std::error_code CommandBound::executeCommand(const CommandToRun& run) {
    return submit(Command{run.watcher, run, {}});
}

void CommandBound::executeVerb(const std::string& verb, const std::string& path, const std::string& watcher) {
    // A verb travels as a command whose line is the file and which has no words.
    submit(Command{watcher, CommandToRun{path, {}}, verb});
}

std::error_code CommandBound::submit(Command command) {
    bool queued = false, startNow = false;
    {
        std::lock_guard lock(mutex_);
        // A command starts at once only when a launch may go and nobody is waiting. Otherwise it
        // queues even with a slot free, so it cannot overtake an earlier command.
        if (mayLaunch() && waiting_.empty()) {
            grantLocked();
        } else {
            // Behind those already waiting, so that they start in the order they came; logged under the
            // lock, so that the line comes before the one of its start. A command that finds a slot free
            // only waits for the launch before its own to return, and says nothing.
            if (!slotFree()) {
                logLocked(command.watcher + ": waiting for a free slot, " + std::to_string(running_) +
                          " running - " + command.text());
                command.announced = true;
            }
            waiting_.push_back(std::move(command));
            queued = true;
            // A slot was freed, or a launch returned, just now: the starter may have looked before this
            // command was there.
            startNow = mayLaunch();
        }
    }
    if (queued) {
        // Started later, on the starter lane; a launch that fails then is reported there.
        if (startNow)
            startWaiting();
        // A queued command reports no error to its caller; a later failure to start reaches the
        // log through reportFailure.
        return {};
    }
    return start(command);
}

// running_ counts every command that holds a slot. launching_ counts only while bounded, and
// mayLaunch holds the next command back until this launch returns.
void CommandBound::grantLocked() {
    ++running_;
    if (bounded())
        ++launching_;
}

bool CommandBound::launchedLocked() {
    if (launching_ > 0)
        --launching_;
    return !waiting_.empty() && mayLaunch();
}

std::error_code CommandBound::start(const Command& command, bool inLoop) {
    auto started = std::make_shared<Started>();
    started->command = command;
    starting_ = Starting{this, started};
    std::error_code result;
    try {
        if (command.verb.empty())
            result = services_.inner.executeCommand(command.run);
        else
            services_.inner.executeVerb(command.verb, command.run.line, command.watcher);
    } catch (...) {
        // On a throw the thread's record is cleared, the launch is counted as returned and the
        // slot is freed, and only then does the exception pass on.
        starting_ = {};
        {
            std::lock_guard lock(mutex_);
            launchedLocked();
        }
        freeSlot();
        throw;
    }
    starting_ = {};
    if (result)
        reportFailure(command.watcher,
                      "cannot start - " + command.text() + ": " +
                          (command.run.unsplittable.empty() ? services_.inner.errorText(result)
                                                            : command.run.unsplittable));
    // A command that started no process of its own (the desktop opened it elsewhere, or it failed) is
    // not running; one whose processes have all ended already is not either.
    bool done = false, next = false;
    {
        std::lock_guard lock(mutex_);
        // processEnded makes the same test under the same lock, so exactly one of them frees the
        // slot. If the only process ends before this point, processEnded sees starting still true
        // and leaves the slot; here processes is 0, so start frees it.
        started->starting = false;
        done = started->processes == 0;
        next = launchedLocked();
    }
    if (done)
        freeSlot();
    else if (next && !inLoop)
        startWaiting();
    return result;
}

void CommandBound::freeSlot() {
    {
        std::lock_guard lock(mutex_);
        if (running_ > 0)
            --running_;
    }
    startWaiting();
}

// Only a process reported while this thread is inside this object's start is counted. Its pid is
// mapped to the command so that processEnded can find it.
void CommandBound::processStarted(long long pid) {
    if (starting_.bound != this || !starting_.started)
        return;
    std::lock_guard lock(mutex_);
    ++starting_.started->processes;
    byPid_[pid] = starting_.started;
}

void CommandBound::processEnded(long long pid, platform::ProcessEnd end) {
    std::shared_ptr<Started> started;
    bool done = false;
    {
        std::lock_guard lock(mutex_);
        // Without a post, ends are not tracked and no slot is freed here.
        if (!post_)
            return;
        const auto found = byPid_.find(pid);
        if (found == byPid_.end())
            return;
        started = std::move(found->second);
        byPid_.erase(found);
        // The slot is freed only by the end of the last process, and only once start has returned.
        done = --started->processes == 0 && !started->starting;
    }
    reportEnd(started->command, end);
    if (done)
        freeSlot();
}

void CommandBound::reportFailure(const std::string& watcher, const std::string& text) {
    toUiThread([this, watcher, text] {
        services_.appendLog(watcher + ": " + text, LogSeverity::Failure);
        if (services_.onFailure)
            services_.onFailure(watcher, text);
    });
}

void CommandBound::reportEnd(const Command& command, const platform::ProcessEnd& end) {
    std::string how;
    // A time-out is reported first, then a signal, then a non-zero exit code. A clean exit with
    // code 0 reports nothing.
    if (end.timedOutAfterMs > 0)
        how = "timed out after " + std::to_string(end.timedOutAfterMs) + " ms";
    else if (end.signalled)
        how = "killed by signal " + std::to_string(end.code);
    else if (end.code != 0)
        how = "exit code " + std::to_string(end.code);
    if (how.empty())
        return;
    const std::string& watcher = command.watcher;
    reportFailure(watcher, how + " - " + command.text());
    // Why it failed, under the line that says it did.
    for (const std::string& line : errorOutputLines(end)) {
        const std::string text = watcher + ": stderr: " + line;
        // Each stderr line is posted separately after the failure line, so the lines keep their
        // order on the UI thread.
        toUiThread([this, text] { services_.appendLog(text, LogSeverity::Failure); });
    }
}

void CommandBound::startWaiting() {
    if (starter_)
        starter_->run([this] { startReady(); });
    else
        startReady();
}

void CommandBound::startReady() {
    // The loop stops once the queue is empty or no launch may go. Each command takes its slot and
    // logs its line under the lock, then starts outside it.
    for (;;) {
        Command command;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty() || !mayLaunch())
                return;
            command = std::move(waiting_.front());
            waiting_.pop_front();
            grantLocked();
            if (command.announced)
                logLocked(command.watcher + ": started after waiting - " + command.text());
        }
        start(command, true);
    }
}

void CommandBound::startOwed() {
    // What the starter has begun ends first, so the owed commands keep their order.
    if (starter_)
        starter_->finish();
    // Unlike startReady, this ignores mayLaunch, so every waiting command starts past the limit.
    // Each still takes a slot, so running() counts it.
    for (;;) {
        Command command;
        {
            std::lock_guard lock(mutex_);
            if (waiting_.empty())
                return;
            command = std::move(waiting_.front());
            waiting_.pop_front();
            grantLocked();
            if (command.announced)
                logLocked(command.watcher + ": started after waiting - " + command.text());
        }
        start(command, true);
    }
}

} // namespace quorandel
