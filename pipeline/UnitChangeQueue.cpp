#include "pipeline/UnitChangeQueue.h"

#include "config/UnitCaptions.h"
#include "pipeline/UnitBatchSplit.h"

namespace quorandel {

TChangeQueue::TChangeQueue(Services services)
    : services_(std::move(services)), timChangeQueue(services_.timers.createTimer()),
      timQueueMaxWait(services_.timers.createTimer()) {
    timChangeQueue->setEnabled(false);
    timChangeQueue->setCallback([this] { onTimer(); });
    timQueueMaxWait->setEnabled(false);
    timQueueMaxWait->setCallback([this] { onTimer(); });
}

TWatcherDefinition TChangeQueue::loadDefinitionFile(const std::string& file) {
    TWatcherDefinition definition;
    definition.load(file);
    return definition;
}

void TChangeQueue::setMaxWait(long long milliseconds) {
    maxWait_ = milliseconds;
    timQueueMaxWait->setEnabled(false);
    if (maxWait_ > 0)
        timQueueMaxWait->setInterval(maxWait_);
}

void TChangeQueue::onTimer() {
    try {
        timChangeQueueTimer();
    } catch (const std::exception& e) {
        // An error escaping the timer's dispatch is shown, not logged; the queue keeps its files.
        services_.messages.showMessage(e.what());
    }
}

void TChangeQueue::monitorChanged(ChangeSource& monitor) {
    if (queueBusy_) {
        // Only a nested event loop during a dispatch gets here. The monitor may be destroyed before the
        // dispatch ends, so keep its name and look it up again then.
        deferred_.push_back(monitor.getName());
        return;
    }
    timChangeQueue->setEnabled(false);
    services_.appendLog("MonitorName: " + monitor.getName());
    std::string definitionFile =
        services_.definitionFileOf ? services_.definitionFileOf(monitor) : std::string();
    if (definitionFile.empty())
        definitionFile = services_.dataFolder + monitor.getName() + kDefinitionSuffix;
    if (lastFileChangeMonitor_ && lastDefinitionFile_ != definitionFile && !changesQueue_.empty())
        timChangeQueueTimer();
    lastFileChangeMonitor_ = monitor.getName();
    lastDefinitionFile_ = definitionFile;
    collect(monitor);
    // A steady stream of reports keeps restarting the delay; this countdown is not restarted by them.
    if (maxWait_ > 0 && !changesQueue_.empty() && !timQueueMaxWait->enabled())
        timQueueMaxWait->setEnabled(true);
    if (timChangeQueue->interval() != 0)
        timChangeQueue->setEnabled(true);
    else
        timChangeQueueTimer();
}

void TChangeQueue::collect(ChangeSource& monitor) {
    if (monitor.watchingNewFiles()) {
        const auto files = monitor.GetNewFiles();
        services_.appendLog("new file(s): " + std::to_string(files.size()));
        enqueue(files);
    }
    if (monitor.watchingAttributes()) {
        const auto files = monitor.GetChangedFiles();
        services_.appendLog("changed file(s): " + std::to_string(files.size()));
        enqueue(files);
    }
    monitor.resetAllFileLists();
}

void TChangeQueue::enqueue(const std::vector<std::string>& files) {
    // A file reported again before its dispatch keeps its first place and runs once.
    for (const auto& file : files)
        if (queued_.insert(file).second)
            changesQueue_.push_back(file);
}

void TChangeQueue::timChangeQueueTimer() {
    timChangeQueue->setEnabled(false);
    timQueueMaxWait->setEnabled(false);
    setBusy(true);
    try {
        dispatch();
    } catch (...) {
        setBusy(false);
        throw;
    }
    setBusy(false);
}

void TChangeQueue::dispatchPending() {
    if (queueBusy_ || changesQueue_.empty())
        return;
    onTimer();
}

void TChangeQueue::setBusy(bool busy) {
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
}

void TChangeQueue::dispatch() {
    if (changesQueue_.empty())
        return;
    const TWatcherDefinition definition = services_.readDefinition(lastDefinitionFile_);
    const long long wait = services_.nolockWaitMs();
    if (definition.SingleRun())
        runBatch(definition.Command(), wait);
    else
        runEach(definition, wait);
    changesQueue_.clear();
    queued_.clear();
}

bool TChangeQueue::readyToRun(const std::string& path, long long wait) {
    // Writers that go through a temporary file rename it away: there is nothing left to wait for or run.
    if (services_.runner.fileExists(path) && (wait <= 0 || services_.runner.waitForFileUnlock(path, wait)))
        return true;
    services_.appendLog("Skipped - file no longer exists: " + path, LogSeverity::Warning);
    return false;
}

void TChangeQueue::runBatch(const std::string& command, long long wait) {
    // Every file is waited for: any of them may still be half written, not only the last.
    std::vector<std::string> files;
    for (const auto& path : changesQueue_)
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

void TChangeQueue::runEach(const TWatcherDefinition& definition, long long wait) {
    const std::string& command = definition.Command();
    for (const auto& path : changesQueue_) {
        if (!readyToRun(path, wait))
            continue;
        if (definition.IsExplorerCommand()) {
            const std::string verb = definition.ExplorerCommand();
            services_.appendLog("Multiple Execute - " + verb);
            services_.runner.executeVerb(verb, path);
        } else {
            const std::string line = services_.runner.formatCommand(command, path);
            services_.appendLog("Multiple Execute - " + line);
            execute(line);
        }
    }
}

void TChangeQueue::execute(const std::string& commandLine) {
    if (const int code = services_.runner.executeCommand(commandLine); code != 0)
        services_.messages.showLaunchError(lastFileChangeMonitor_.value_or(std::string()), commandLine,
                                           services_.runner.errorText(code));
}

} // namespace quorandel
