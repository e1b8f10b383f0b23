#include "pipeline/ChangeQueue.h"

#include "config/Captions.h"
#include "pipeline/BatchSplit.h"

#include <exception>

namespace quorandel {
namespace {

// Whether a dispatch runs the same with either definition.
bool sameRun(const WatcherDefinition& a, const WatcherDefinition& b) {
    return a.command() == b.command() && a.runsOnceForAll() == b.runsOnceForAll();
}

} // namespace

struct ChangeQueue::WatcherQueue {
    std::string name;
    std::string definitionFile;
    // What the files queued are run with: the definition the reporting watcher was started with.
    WatcherDefinition definition;
    std::deque<std::string> files;
    // The paths in files: a path is queued once until it is dispatched.
    std::unordered_set<std::string> queued;
    std::unique_ptr<platform::Timer> quietTimer;
    // Counts from the first file queued after a dispatch; never restarted by later reports.
    std::unique_ptr<platform::Timer> maxWaitTimer;
};

ChangeQueue::ChangeQueue(Services services) : services_(std::move(services)) {}

ChangeQueue::~ChangeQueue() = default;

WatcherDefinition ChangeQueue::loadDefinitionFile(const std::string& file) {
    WatcherDefinition definition;
    definition.load(file);
    return definition;
}

void ChangeQueue::setDelay(long long milliseconds) {
    delay_ = milliseconds;
    for (const auto& queue : queues_)
        queue->quietTimer->setInterval(delay_);
}

void ChangeQueue::setMaxWait(long long milliseconds) {
    maxWait_ = milliseconds;
    for (const auto& queue : queues_) {
        queue->maxWaitTimer->setEnabled(false);
        if (maxWait_ > 0)
            queue->maxWaitTimer->setInterval(maxWait_);
    }
}

std::vector<std::string> ChangeQueue::queuedFiles() const {
    std::vector<std::string> files;
    for (const auto& queue : queues_)
        files.insert(files.end(), queue->files.begin(), queue->files.end());
    return files;
}

std::vector<std::string> ChangeQueue::queuedFiles(const std::string& watcher) const {
    std::vector<std::string> files;
    for (const auto& queue : queues_)
        if (queue->name == watcher)
            files.insert(files.end(), queue->files.begin(), queue->files.end());
    return files;
}

ChangeQueue::WatcherQueue& ChangeQueue::queueOf(ChangeSource& monitor) {
    std::string file = services_.definitionFileOf ? services_.definitionFileOf(monitor) : std::string();
    if (file.empty())
        file = services_.dataFolder + monitor.name() + kDefinitionSuffix;
    std::optional<WatcherDefinition> definition =
        services_.definitionOf ? services_.definitionOf(monitor) : std::nullopt;
    if (!definition)
        definition = services_.readDefinition(file);

    WatcherQueue* queue = nullptr;
    if (const auto found = byFile_.find(file); found != byFile_.end()) {
        queue = found->second;
    } else {
        auto made = std::make_unique<WatcherQueue>();
        queue = made.get();
        queue->definitionFile = file;
        queue->quietTimer = services_.timers.createTimer();
        queue->quietTimer->setEnabled(false);
        queue->quietTimer->setInterval(delay_);
        queue->quietTimer->setCallback([this, queue] { onQuietTimeElapsed(*queue); });
        queue->maxWaitTimer = services_.timers.createTimer();
        queue->maxWaitTimer->setEnabled(false);
        if (maxWait_ > 0)
            queue->maxWaitTimer->setInterval(maxWait_);
        queue->maxWaitTimer->setCallback([this, queue] { onQuietTimeElapsed(*queue); });
        byFile_[file] = queue;
        queues_.push_back(std::move(made));
    }
    // A reload started the watcher with another definition: what was queued before runs as it was
    // reported, with the definition of its own time.
    if (!queue->files.empty() && !sameRun(queue->definition, *definition))
        onQuietTimeElapsed(*queue);
    queue->name = monitor.name();
    queue->definition = std::move(*definition);
    return *queue;
}

void ChangeQueue::monitorChanged(ChangeSource& monitor) {
    if (queueBusy_) {
        // Only a nested event loop during a dispatch gets here. The monitor may be destroyed before the
        // dispatch ends, so keep its name and look it up again then.
        deferred_.push_back(monitor.name());
        return;
    }
    services_.appendLog("MonitorName: " + monitor.name());
    WatcherQueue& queue = queueOf(monitor);
    queue.quietTimer->setEnabled(false);
    collect(queue, monitor);
    if (paused_)
        return;
    // A steady stream of reports keeps restarting the delay; this countdown is not restarted by them.
    if (maxWait_ > 0 && !queue.files.empty() && !queue.maxWaitTimer->enabled())
        queue.maxWaitTimer->setEnabled(true);
    if (queue.quietTimer->interval() != 0)
        queue.quietTimer->setEnabled(true);
    else
        onQuietTimeElapsed(queue);
}

void ChangeQueue::collect(WatcherQueue& queue, ChangeSource& monitor) {
    const auto enqueue = [&queue](const std::vector<std::string>& files) {
        // A file reported again before its dispatch keeps its first place and runs once.
        for (const auto& file : files)
            if (queue.queued.insert(file).second)
                queue.files.push_back(file);
    };
    if (monitor.watchingNewFiles()) {
        const auto files = monitor.collectNewFiles();
        services_.appendLog("new file(s): " + std::to_string(files.size()));
        enqueue(files);
    }
    if (monitor.watchingAttributes()) {
        const auto files = monitor.collectChangedFiles();
        services_.appendLog("changed file(s): " + std::to_string(files.size()));
        enqueue(files);
    }
    monitor.resetFileLists();
}

void ChangeQueue::onQuietTimeElapsed(WatcherQueue& queue) {
    try {
        dispatch(queue);
    } catch (const std::exception& e) {
        // Unattended: no box. The queue keeps its files for the next dispatch.
        services_.appendLog(queue.name + ": " + e.what(), LogSeverity::Failure);
    }
}

void ChangeQueue::setPaused(bool paused) {
    paused_ = paused;
    for (const auto& queue : queues_) {
        if (paused) {
            queue->quietTimer->setEnabled(false);
            queue->maxWaitTimer->setEnabled(false);
        } else if (!queue->files.empty()) {
            // During a dispatch (a nested event loop got here) the watcher's timer brings it round.
            if (queueBusy_)
                queue->quietTimer->setEnabled(true);
            else
                onQuietTimeElapsed(*queue);
        }
    }
}

void ChangeQueue::dispatchPending() {
    if (queueBusy_)
        return;
    // The end of the session runs what a pause held as well.
    paused_ = false;
    finalRun_ = true;
    for (const auto& queue : queues_)
        if (!queue->files.empty())
            onQuietTimeElapsed(*queue);
    finalRun_ = false;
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
}

void ChangeQueue::dispatch(WatcherQueue& queue) {
    queue.quietTimer->setEnabled(false);
    queue.maxWaitTimer->setEnabled(false);
    if (paused_)
        return;
    const bool any = !queue.files.empty();
    setBusy(true);
    try {
        runQueued(queue);
    } catch (...) {
        setBusy(false);
        throw;
    }
    setBusy(false);
    if (any && services_.onDispatched)
        services_.onDispatched(queue.definitionFile);
}

void ChangeQueue::runQueued(WatcherQueue& queue) {
    if (queue.files.empty())
        return;
    dispatchingWatcher_ = queue.name;
    const long long wait = services_.nolockWaitMs();
    const std::deque<std::string> files = std::move(queue.files);
    queue.files.clear();
    queue.queued.clear();
    const std::vector<std::string> ready = readyFiles(queue, files, wait);
    if (queue.definition.runsOnceForAll())
        runBatch(queue, ready);
    else
        runEach(queue, ready);
    // Files put back while their writer is at work come round again after a quiet time.
    if (!queue.files.empty())
        queue.quietTimer->setEnabled(true);
}

std::vector<std::string> ChangeQueue::readyFiles(WatcherQueue& queue, const std::deque<std::string>& files,
                                                 long long wait) {
    // Writers that go through a temporary file rename it away: there is nothing left to wait for or run.
    std::vector<std::string> present;
    for (const auto& path : files) {
        if (services_.runner.fileExists(path))
            present.push_back(path);
        else
            services_.appendLog("Skipped - file no longer exists: " + path, LogSeverity::Warning);
    }
    // Every file is waited for, all of them side by side: any may still be half written.
    const std::vector<UnlockWait> waited =
        wait > 0 ? services_.runner.waitForFilesUnlock(present, wait)
                 : std::vector<UnlockWait>(present.size(), UnlockWait::Unlocked);
    std::vector<std::string> ready;
    for (std::size_t i = 0; i < present.size(); ++i) {
        const std::string& path = present[i];
        switch (i < waited.size() ? waited[i] : UnlockWait::Unlocked) {
        case UnlockWait::Unlocked:
            ready.push_back(path);
            break;
        case UnlockWait::Gone:
            services_.appendLog("Skipped - file no longer exists: " + path, LogSeverity::Warning);
            break;
        case UnlockWait::StillWriting:
            if (!finalRun_) {
                // Half a file is worse than a later run: it runs once its writer closes it or goes idle.
                services_.appendLog("Still being written - run when its writer is done: " + path,
                                    LogSeverity::Warning);
                if (queue.queued.insert(path).second)
                    queue.files.push_back(path);
                break;
            }
            [[fallthrough]];
        case UnlockWait::HeldIdle:
            services_.appendLog("Run while its writer still holds it: " + path, LogSeverity::Warning);
            ready.push_back(path);
            break;
        }
    }
    return ready;
}

void ChangeQueue::runBatch(WatcherQueue& queue, const std::vector<std::string>& files) {
    const std::string command = queue.definition.command();
    if (files.empty())
        return;
    // As many runs as the system's argument limit needs, in queue order; none is dropped.
    std::size_t begin = 0;
    for (const std::size_t count : splitBatch(command, files, services_.runner.argumentLimits())) {
        const std::vector<std::string> part(files.begin() + static_cast<std::ptrdiff_t>(begin),
                                            files.begin() + static_cast<std::ptrdiff_t>(begin + count));
        begin += count;
        const CommandToRun run = services_.runner.formatBatchCommand(command, part);
        services_.appendLog("Single Execute - " + run.line);
        // A failure is the runner's to report; the next run goes on at once.
        services_.runner.executeCommand(run);
    }
}

void ChangeQueue::runEach(WatcherQueue& queue, const std::vector<std::string>& files) {
    // A copy: the watcher may be started with another definition before this run is through.
    const WatcherDefinition definition = queue.definition;
    const std::string& command = definition.command();
    for (const auto& path : files) {
        if (definition.isVerbCommand()) {
            const std::string verb = definition.verb();
            services_.appendLog("Multiple Execute - " + verb);
            services_.runner.executeVerb(verb, path);
        } else {
            const CommandToRun run = services_.runner.formatCommand(command, path);
            services_.appendLog("Multiple Execute - " + run.line);
            services_.runner.executeCommand(run);
        }
    }
}

} // namespace quorandel
