#include "pipeline/ChangeQueue.h"

#include "config/Captions.h"
#include "pipeline/BatchSplit.h"

#include <algorithm>

namespace quorandel {

ChangeQueue::ChangeQueue(Services services)
    : services_(std::move(services)), quietTimer_(services_.timers.createTimer()),
      maxWaitTimer_(services_.timers.createTimer()) {
    quietTimer_->setEnabled(false);
    quietTimer_->setCallback([this] { onTimer(); });
    maxWaitTimer_->setEnabled(false);
    maxWaitTimer_->setCallback([this] { onTimer(); });
}

WatcherDefinition ChangeQueue::loadDefinitionFile(const std::string& file) {
    WatcherDefinition definition;
    definition.load(file);
    return definition;
}

void ChangeQueue::setMaxWait(long long milliseconds) {
    maxWait_ = milliseconds;
    maxWaitTimer_->setEnabled(false);
    if (maxWait_ > 0)
        maxWaitTimer_->setInterval(maxWait_);
}

void ChangeQueue::onTimer() {
    try {
        onQuietTimeElapsed();
    } catch (const std::exception& e) {
        // An error escaping the timer's dispatch is shown, not logged; the queue keeps its files.
        services_.messages.showMessage(e.what());
    }
}

void ChangeQueue::monitorChanged(ChangeSource& monitor) {
    if (queueBusy_) {
        // Only a nested event loop during a dispatch gets here. The monitor may be destroyed before the
        // dispatch ends, so keep its name and look it up again then.
        deferred_.push_back(monitor.name());
        return;
    }
    quietTimer_->setEnabled(false);
    services_.appendLog("MonitorName: " + monitor.name());
    std::string definitionFile =
        services_.definitionFileOf ? services_.definitionFileOf(monitor) : std::string();
    if (definitionFile.empty())
        definitionFile = services_.dataFolder + monitor.name() + kDefinitionSuffix;
    if (paused_) {
        hold(monitor, definitionFile);
        return;
    }
    if (queuedWatcher_ && lastDefinitionFile_ != definitionFile && !queuedFiles_.empty())
        onQuietTimeElapsed();
    queuedWatcher_ = monitor.name();
    lastDefinitionFile_ = definitionFile;
    collect(monitor, queuedFiles_, queued_);
    // A steady stream of reports keeps restarting the delay; this countdown is not restarted by them.
    if (maxWait_ > 0 && !queuedFiles_.empty() && !maxWaitTimer_->enabled())
        maxWaitTimer_->setEnabled(true);
    if (quietTimer_->interval() != 0)
        quietTimer_->setEnabled(true);
    else
        onQuietTimeElapsed();
}

void ChangeQueue::collect(ChangeSource& monitor, std::deque<std::string>& files,
                          std::unordered_set<std::string>& queued) {
    // A file reported again before its dispatch keeps its first place and runs once.
    const auto enqueue = [&](const std::vector<std::string>& reported) {
        for (const auto& file : reported)
            if (queued.insert(file).second)
                files.push_back(file);
    };
    if (monitor.watchingNewFiles()) {
        const auto reported = monitor.collectNewFiles();
        services_.appendLog("new file(s): " + std::to_string(reported.size()));
        enqueue(reported);
    }
    if (monitor.watchingAttributes()) {
        const auto reported = monitor.collectChangedFiles();
        services_.appendLog("changed file(s): " + std::to_string(reported.size()));
        enqueue(reported);
    }
    monitor.resetFileLists();
}

void ChangeQueue::hold(ChangeSource& monitor, const std::string& definitionFile) {
    auto batch = std::find_if(held_.begin(), held_.end(),
                              [&](const HeldFiles& held) { return held.definitionFile == definitionFile; });
    if (batch == held_.end())
        batch = held_.insert(held_.end(), HeldFiles{monitor.name(), definitionFile, {}, {}});
    collect(monitor, batch->files, batch->queued);
}

void ChangeQueue::setPaused(bool paused) {
    paused_ = paused;
    if (paused) {
        quietTimer_->setEnabled(false);
        maxWaitTimer_->setEnabled(false);
        return;
    }
    runHeld();
}

void ChangeQueue::runHeld() {
    // A dispatch is running (its nested event loop got here): the end of it runs the rest.
    if (queueBusy_)
        return;
    if (!queuedFiles_.empty())
        onTimer();
    while (!held_.empty() && queuedFiles_.empty() && !paused_) {
        HeldFiles batch = std::move(held_.front());
        held_.erase(held_.begin());
        queuedWatcher_ = batch.watcher;
        lastDefinitionFile_ = batch.definitionFile;
        queuedFiles_ = std::move(batch.files);
        queued_ = std::move(batch.queued);
        // A dispatch that failed keeps its files; the rest stays held behind them.
        onTimer();
    }
}

void ChangeQueue::onQuietTimeElapsed() {
    quietTimer_->setEnabled(false);
    maxWaitTimer_->setEnabled(false);
    if (paused_)
        return;
    setBusy(true);
    try {
        dispatch();
    } catch (...) {
        setBusy(false);
        throw;
    }
    setBusy(false);
}

void ChangeQueue::dispatchPending() {
    paused_ = false;
    runHeld();
}

void ChangeQueue::setBusy(bool busy) {
    queueBusy_ = busy;
    if (services_.onBusyChanged)
        services_.onBusyChanged(busy);
    if (!busy && !deferred_.empty()) {
        auto deferred = std::move(deferred_);
        deferred_.clear();
        for (const auto& name : deferred)
            if (ChangeSource* monitor = services_.findMonitor ? services_.findMonitor(name) : nullptr)
                monitorChanged(*monitor);
    }
    // Resumed while that dispatch ran.
    if (!busy && !paused_ && !held_.empty())
        runHeld();
}

void ChangeQueue::dispatch() {
    if (queuedFiles_.empty())
        return;
    const WatcherDefinition definition = services_.readDefinition(lastDefinitionFile_);
    const long long wait = services_.nolockWaitMs();
    if (definition.runsOnceForAll())
        runBatch(definition.command(), wait);
    else
        runEach(definition, wait);
    queuedFiles_.clear();
    queued_.clear();
}

bool ChangeQueue::readyToRun(const std::string& path, long long wait) {
    // Writers that go through a temporary file rename it away: there is nothing left to wait for or run.
    if (services_.runner.fileExists(path) && (wait <= 0 || services_.runner.waitForFileUnlock(path, wait)))
        return true;
    services_.appendLog("Skipped - file no longer exists: " + path, LogSeverity::Warning);
    return false;
}

void ChangeQueue::runBatch(const std::string& command, long long wait) {
    // Every file is waited for: any of them may still be half written, not only the last.
    std::vector<std::string> files;
    for (const auto& path : queuedFiles_)
        if (readyToRun(path, wait))
            files.push_back(path);
    if (files.empty())
        return;
    // As many runs as the system's argument limit needs, in queue order; none is dropped.
    std::size_t begin = 0;
    for (const std::size_t count : splitBatch(command, files, services_.runner.argumentLimits())) {
        const std::vector<std::string> part(files.begin() + static_cast<std::ptrdiff_t>(begin),
                                            files.begin() + static_cast<std::ptrdiff_t>(begin + count));
        begin += count;
        const std::string line = services_.runner.formatBatchCommand(command, part);
        services_.appendLog("Single Execute - " + line);
        execute(line);
    }
}

void ChangeQueue::runEach(const WatcherDefinition& definition, long long wait) {
    const std::string& command = definition.command();
    for (const auto& path : queuedFiles_) {
        if (!readyToRun(path, wait))
            continue;
        if (definition.isVerbCommand()) {
            const std::string verb = definition.verb();
            services_.appendLog("Multiple Execute - " + verb);
            services_.runner.executeVerb(verb, path);
        } else {
            const std::string line = services_.runner.formatCommand(command, path);
            services_.appendLog("Multiple Execute - " + line);
            execute(line);
        }
    }
}

void ChangeQueue::execute(const std::string& commandLine) {
    if (const int code = services_.runner.executeCommand(commandLine); code != 0)
        services_.messages.showLaunchError(queuedWatcher_.value_or(std::string()), commandLine,
                                           services_.runner.errorText(code));
}

} // namespace quorandel
