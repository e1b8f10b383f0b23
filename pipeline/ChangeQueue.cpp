// SPDX-License-Identifier: GPL-3.0-or-later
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
    // In the order they arrived; files held by their writer keep their place at the front.
    std::deque<QueuedFile> files;
    // The paths in files: a path is queued once until it is dispatched.
    std::unordered_set<std::string> queued;
    std::unique_ptr<platform::Timer> quietTimer;
    // Counts from the first file queued after a dispatch; never restarted by later reports.
    std::unique_ptr<platform::Timer> maxWaitTimer;
    // Looks at held files again while there are any.
    std::unique_ptr<platform::Timer> recheckTimer;
    // Files put back by a dispatch whose definition a reload has replaced since: they were reported under
    // that definition and run with it, before the files queued.
    std::vector<WatcherDispatch> heldOver;
    // What this watcher's runs saw of their files; the lane's dispatches read and write it.
    std::shared_ptr<SettledFiles> settled = std::make_shared<SettledFiles>();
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
template <typename Files> void appendPaths(std::vector<std::string>& to, const Files& files) {
    for (const QueuedFile& file : files)
        if (file.kind != QueuedKind::Released)
            to.push_back(file.path);
}

void appendQueued(std::vector<std::string>& to, const std::vector<WatcherDispatch>& heldOver,
                  const std::deque<QueuedFile>& files) {
    for (const auto& held : heldOver)
        appendPaths(to, held.files);
    appendPaths(to, files);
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
        queue->recheckTimer = services_.timers.createTimer();
        queue->recheckTimer->setEnabled(false);
        queue->recheckTimer->setInterval(kHeldRecheckMs);
        queue->recheckTimer->setCallback([this, queue] {
            queue->recheckTimer->setEnabled(false);
            onQuietTimeElapsed(*queue);
        });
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
    WatcherQueue& queue = queueOf(monitor);
    // A hand-over whose folder cannot be read leaves the countdown of what is queued running.
    // A hand-over that brings nothing to run (a queued file written on, a file outside the mask) leaves
    // the countdown alone: held files are looked at again on their own timer.
    if (!collect(queue, monitor))
        return;
    queue.quietTimer->setEnabled(false);
    queue.recheckTimer->setEnabled(false);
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

bool ChangeQueue::collect(WatcherQueue& queue, ChangeSource& monitor) {
    const bool watchingNew = monitor.watchingNewFiles();
    const bool watchingChanged = monitor.watchingAttributes();
    std::vector<ReportedFile> reported = monitor.collectReportedFiles();
    std::size_t newCount = 0;
    std::size_t changedCount = 0;
    for (const auto& file : reported)
        ++(file.isNew ? newCount : changedCount);
    if (!watchingChanged)
        changedCount = 0;
    // Reports of what this watcher runs for restart its quiet time, as does a file that has to settle.
    bool brought = (watchingNew && newCount > 0) || changedCount > 0;
    const bool anyReleased = std::any_of(queue.files.begin(), queue.files.end(),
                                         [](const QueuedFile& f) { return f.kind == QueuedKind::Released; });
    bool queuedAny = false;
    for (auto& file : reported) {
        QueuedKind kind = QueuedKind::Changed;
        if (file.isNew) {
            if (!watchingNew && !watchingChanged)
                continue;
            // A watcher of changes only sees a new file settle first: its writing is no change.
            kind = watchingNew ? QueuedKind::New : QueuedKind::Appearing;
        } else if (!watchingChanged) {
            continue;
        }
        // A file reported again before its dispatch keeps its first place (and what it came as) and runs
        // once.
        if (queue.queued.insert(file.path).second) {
            queuedAny = queuedAny || kind != QueuedKind::Appearing;
            brought = true;
            queue.files.push_back(QueuedFile{.path = std::move(file.path), .kind = kind});
            continue;
        }
        // A file that ran while held and changed since is owed a run like any changed file.
        if (anyReleased)
            for (auto& queued : queue.files)
                if (queued.path == file.path && queued.kind == QueuedKind::Released) {
                    queued.kind = kind;
                    queuedAny = true;
                    break;
                }
    }
    // Only a hand-over that queues a file this watcher runs for is worth the lines: not the writes of
    // files already queued, files outside the mask or events, a folder polled for nothing.
    if (queuedAny) {
        services_.appendLog("MonitorName: " + monitor.name());
        if (watchingNew)
            services_.appendLog("new file(s): " + std::to_string(newCount));
        if (watchingChanged)
            services_.appendLog("changed file(s): " + std::to_string(changedCount));
    }
    monitor.resetFileLists();
    return brought;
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
            queue->recheckTimer->setEnabled(false);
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
    queue.recheckTimer->setEnabled(false);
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
    queue.recheckTimer->setEnabled(false);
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
        job.leaveHeld = finalRun_ && leaveHeldAtStop_;
        job.settled = queue.settled;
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
        std::vector<QueuedFile> putBack;
        try {
            putBack = runDispatch(job, runner, log);
        } catch (const std::exception& e) {
            log(job.watcher + ": " + e.what(), LogSeverity::Failure);
        }
        executor.post([alive, target, definition = job.definition, putBack = std::move(putBack)]() mutable {
            if (const auto queue = alive.lock())
                (*queue)->dispatchEnded(*target, definition, std::move(putBack));
        });
    });
}

void ChangeQueue::dispatchEnded(WatcherQueue& queue, const WatcherDefinition& definition,
                                std::vector<QueuedFile> putBack) {
    --queue.underWay;
    const bool anyPutBack = !putBack.empty();
    if (anyPutBack && !sameRun(queue.definition, definition)) {
        // A reload replaced the definition meanwhile: these were reported under the dispatch's, and run
        // with it. A file reported again since runs once, with the older.
        for (const auto& file : putBack)
            if (queue.queued.erase(file.path) != 0)
                queue.files.erase(std::find_if(queue.files.begin(), queue.files.end(),
                                               [&file](const QueuedFile& f) { return f.path == file.path; }));
        queue.heldOver.push_back(
            WatcherDispatch{.watcher = queue.name, .definition = definition, .files = std::move(putBack)});
    } else if (anyPutBack) {
        // Before what was reported meanwhile: they were reported first. A file reported again meanwhile
        // keeps what its first report and the looks at its holder found.
        std::deque<QueuedFile> files;
        std::unordered_set<std::string> queued;
        for (auto& file : putBack)
            if (queued.insert(file.path).second)
                files.push_back(std::move(file));
        for (auto& file : queue.files) {
            if (queued.insert(file.path).second) {
                files.push_back(std::move(file));
                continue;
            }
            // Reported again after a run while held: now it is owed a run like any other.
            if (file.kind == QueuedKind::Released)
                continue;
            auto earlier = std::find_if(files.begin(), files.end(),
                                        [&file](const QueuedFile& f) { return f.path == file.path; });
            if (earlier != files.end() && earlier->kind == QueuedKind::Released)
                earlier->kind = file.kind;
        }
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
        // Held files are looked at again when their writers' events come, and on this timer.
        armRecheck(queue);
}

void ChangeQueue::armRecheck(WatcherQueue& queue) {
    if (finalRun_ || queue.quietTimer->enabled() || queue.recheckTimer->enabled())
        return;
    queue.recheckTimer->setInterval(std::max(delay_, kHeldRecheckMs));
    queue.recheckTimer->setEnabled(true);
}

} // namespace quorandel
