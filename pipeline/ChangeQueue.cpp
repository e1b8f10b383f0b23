#include "pipeline/ChangeQueue.h"

#include "config/Captions.h"
#include "pipeline/WatcherDispatch.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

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
    // Files put back by a dispatch whose definition a reload has replaced since: they were reported under
    // that definition and run with it, before the files queued.
    std::vector<WatcherDispatch> heldOver;
    bool pending() const { return !files.empty() || !heldOver.empty(); }
    // Dispatches handed to the lane and not yet ended; more than one only after a reload changed the
    // definition while one was under way.
    int underWay = 0;
    // The quiet time elapsed while a dispatch was under way: the next starts once it has ended.
    bool due = false;
    // Made at the first dispatch; declared last, so that its thread ends before the rest goes.
    std::unique_ptr<DispatchExecutor::Lane> lane;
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

namespace {

// What a watcher's queue holds, in the order it runs.
void appendQueued(std::vector<std::string>& to, const std::vector<WatcherDispatch>& heldOver,
                  const std::deque<std::string>& files) {
    for (const auto& held : heldOver)
        to.insert(to.end(), held.files.begin(), held.files.end());
    to.insert(to.end(), files.begin(), files.end());
}

} // namespace

std::vector<std::string> ChangeQueue::queuedFiles() const {
    std::vector<std::string> files;
    for (const auto& queue : queues_)
        appendQueued(files, queue->heldOver, queue->files);
    return files;
}

std::vector<std::string> ChangeQueue::queuedFiles(const std::string& watcher) const {
    std::vector<std::string> files;
    for (const auto& queue : queues_)
        if (queue->name == watcher)
            appendQueued(files, queue->heldOver, queue->files);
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
    // reported, with the definition of its own time, after the dispatch under way (the lane's order).
    if (!queue->files.empty() && !sameRun(queue->definition, *definition))
        onQuietTimeElapsed(*queue, true);
    queue->name = monitor.name();
    queue->definition = std::move(*definition);
    return *queue;
}

void ChangeQueue::monitorChanged(ChangeSource& monitor) {
    services_.appendLog("MonitorName: " + monitor.name());
    WatcherQueue& queue = queueOf(monitor);
    // A hand-over whose folder cannot be read leaves the countdown of what is queued running.
    collect(queue, monitor);
    queue.quietTimer->setEnabled(false);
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

void ChangeQueue::onQuietTimeElapsed(WatcherQueue& queue, bool behindUnderWay) {
    try {
        dispatch(queue, behindUnderWay);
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
        } else if (queue->pending()) {
            onQuietTimeElapsed(*queue);
        }
    }
}

bool ChangeQueue::dispatching() const {
    for (const auto& queue : queues_)
        if (queue->underWay > 0)
            return true;
    return false;
}

void ChangeQueue::dispatchPending() {
    // What is under way ends first: its files put back belong before what is queued after them.
    paused_ = true;
    finishDispatches();
    // The end of the session runs what a pause held as well.
    paused_ = false;
    finalRun_ = true;
    for (const auto& queue : queues_)
        if (queue->pending())
            onQuietTimeElapsed(*queue);
    finishDispatches();
    finalRun_ = false;
}

void ChangeQueue::finishDispatches() {
    for (const auto& queue : queues_)
        if (queue->lane)
            queue->lane->finish();
    services_.executor.runPosted();
}

void ChangeQueue::dispatch(WatcherQueue& queue, bool behindUnderWay) {
    queue.quietTimer->setEnabled(false);
    queue.maxWaitTimer->setEnabled(false);
    if (paused_ || !queue.pending())
        return;
    if (queue.underWay > 0 && !behindUnderWay) {
        // One after another: this one starts when the one under way has ended, with all files till then.
        queue.due = true;
        return;
    }
    startDispatch(queue);
}

void ChangeQueue::startDispatch(WatcherQueue& queue) {
    const long long wait = services_.nolockWaitMs();
    queue.due = false;
    // The lane runs them in this order, one after another.
    std::vector<WatcherDispatch> jobs = std::move(queue.heldOver);
    queue.heldOver.clear();
    if (!queue.files.empty()) {
        jobs.push_back(WatcherDispatch{.watcher = queue.name, .definition = queue.definition, .files = {}});
        jobs.back().files.assign(std::make_move_iterator(queue.files.begin()),
                                 std::make_move_iterator(queue.files.end()));
        queue.files.clear();
        queue.queued.clear();
    }
    for (auto& job : jobs) {
        job.nolockWaitMs = wait;
        job.finalRun = finalRun_;
        launch(queue, std::move(job));
    }
}

void ChangeQueue::launch(WatcherQueue& queue, WatcherDispatch job) {
    if (!queue.lane)
        queue.lane = services_.executor.createLane();
    ++queue.underWay;
    const std::weak_ptr<ChangeQueue*> alive = self_;
    DispatchExecutor& executor = services_.executor;
    CommandRunner& runner = services_.runner;
    WatcherQueue* const target = &queue;
    queue.lane->run([job = std::move(job), alive, &executor, &runner, target] {
        // Every line goes to the UI thread in the order written; the log is the UI thread's.
        const LogSink log = [alive, &executor](const std::string& line, LogSeverity severity) {
            executor.post([alive, line, severity] {
                if (const auto queue = alive.lock())
                    (*queue)->services_.appendLog(line, severity);
            });
        };
        std::vector<std::string> putBack;
        try {
            putBack = runDispatch(job, runner, log);
        } catch (const std::exception& e) {
            log(job.watcher + ": " + e.what(), LogSeverity::Failure);
        }
        executor.post([alive, target, definition = job.definition, putBack = std::move(putBack)] {
            if (const auto queue = alive.lock())
                (*queue)->dispatchEnded(*target, definition, putBack);
        });
    });
}

void ChangeQueue::dispatchEnded(WatcherQueue& queue, const WatcherDefinition& definition,
                                std::vector<std::string> putBack) {
    --queue.underWay;
    const bool anyPutBack = !putBack.empty();
    if (anyPutBack && !sameRun(queue.definition, definition)) {
        // A reload replaced the definition meanwhile: these were reported under the dispatch's, and run
        // with it. A file reported again since runs once, with the older.
        for (const auto& path : putBack)
            if (queue.queued.erase(path) != 0)
                queue.files.erase(std::find(queue.files.begin(), queue.files.end(), path));
        queue.heldOver.push_back(
            WatcherDispatch{.watcher = queue.name, .definition = definition, .files = std::move(putBack)});
    } else if (anyPutBack) {
        // Before what was reported meanwhile: they were reported first.
        std::deque<std::string> files;
        std::unordered_set<std::string> queued;
        for (const auto& path : putBack)
            if (queued.insert(path).second)
                files.push_back(path);
        for (auto& path : queue.files)
            if (queued.insert(path).second)
                files.push_back(std::move(path));
        queue.files = std::move(files);
        queue.queued = std::move(queued);
    }
    // Saved while nothing of this watcher is under way: what is put back or queued counts as not run.
    if (queue.underWay == 0 && services_.onDispatched)
        services_.onDispatched(queue.definitionFile);
    if (queue.underWay > 0 || !queue.pending() || paused_)
        return;
    if (queue.due)
        onQuietTimeElapsed(queue);
    else if (anyPutBack)
        // Files put back while their writer is at work come round again after a quiet time.
        queue.quietTimer->setEnabled(true);
}

} // namespace quorandel
