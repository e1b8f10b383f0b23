#include "pipeline/UnitChangeQueue.h"

#include "config/UnitCaptions.h"
#include "engine/UnitFileChanges.h"

namespace quorandel {

TChangeQueue::TChangeQueue(Services services)
    : services_(std::move(services)), timChangeQueue(services_.timers.createTimer()) {
    timChangeQueue->setEnabled(false);
    timChangeQueue->setCallback([this] {
        try {
            timChangeQueueTimer();
        } catch (const std::exception& e) {
            // An error escaping the timer's dispatch is shown, not logged; the queue keeps its files.
            services_.messages.showMessage(e.what());
        }
    });
}

void TChangeQueue::monitorChanged(TFileChangesMonitor& monitor) {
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
        definitionFile = captionToFilename(monitor.getName());
    if (lastFileChangeMonitor_ && lastDefinitionFile_ != definitionFile && !changesQueue_.empty())
        timChangeQueueTimer();
    lastFileChangeMonitor_ = monitor.getName();
    lastDefinitionFile_ = definitionFile;
    collect(monitor);
    if (timChangeQueue->interval() != 0)
        timChangeQueue->setEnabled(true);
    else
        timChangeQueueTimer();
}

void TChangeQueue::collect(TFileChangesMonitor& monitor) {
    if (monitor.watchingNewFiles()) {
        const auto files = monitor.GetNewFiles();
        services_.appendLog("new file(s): " + std::to_string(files.size()));
        changesQueue_.insert(changesQueue_.end(), files.begin(), files.end());
    }
    if (monitor.watchingAttributes()) {
        const auto files = monitor.GetChangedFiles();
        services_.appendLog("changed file(s): " + std::to_string(files.size()));
        changesQueue_.insert(changesQueue_.end(), files.begin(), files.end());
    }
    monitor.resetAllFileLists();
}

void TChangeQueue::timChangeQueueTimer() {
    timChangeQueue->setEnabled(false);
    setBusy(true);
    try {
        dispatch();
    } catch (...) {
        setBusy(false);
        throw;
    }
    setBusy(false);
}

void TChangeQueue::setBusy(bool busy) {
    queueBusy_ = busy;
    if (services_.onBusyChanged)
        services_.onBusyChanged(busy);
    if (!busy && !deferred_.empty()) {
        auto deferred = std::move(deferred_);
        deferred_.clear();
        for (const auto& name : deferred)
            if (TFileChangesMonitor* monitor = services_.findMonitor ? services_.findMonitor(name) : nullptr)
                monitorChanged(*monitor);
    }
}

void TChangeQueue::dispatch() {
    if (changesQueue_.empty())
        return;
    loader_.load(lastDefinitionFile_);
    const std::string command = loader_.Command();
    const long long wait = services_.nolockWaitMs();
    if (loader_.SingleRun())
        runBatch(command, wait);
    else
        runEach(command, wait);
    changesQueue_.clear();
}

void TChangeQueue::runBatch(const std::string& command, long long wait) {
    const std::vector<std::string> files(changesQueue_.begin(), changesQueue_.end());
    if (wait > 0)
        services_.runner.waitForFileUnlock(files.back(), wait);
    const std::string line = services_.runner.formatBatchCommand(command, files);
    services_.appendLog("Single Execute - " + line);
    execute(line);
}

void TChangeQueue::runEach(const std::string& command, long long wait) {
    for (const auto& path : changesQueue_) {
        if (wait > 0)
            services_.runner.waitForFileUnlock(path, wait);
        if (loader_.IsExplorerCommand()) {
            const std::string verb = loader_.ExplorerCommand();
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
        services_.messages.showMessage(services_.runner.errorText(code));
}

} // namespace quorandel
