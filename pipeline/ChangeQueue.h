#pragma once

#include "config/WatcherDefinition.h"
#include "engine/ChangeSource.h"
#include "pipeline/CommandRunner.h"
#include "pipeline/LogSink.h"
#include "platform/Timer.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quorandel {

// Collects the files that monitors report and runs their watcher's command once that watcher's reports
// pause. Each watcher has a queue and a quiet delay of its own, so a busy watcher never breaks another's
// batch; its files run in the order they were reported, with the definition it was started with.
class ChangeQueue {
public:
    struct Services {
        platform::TimerFactory& timers;
        // Runs the commands and reports their failures (the program's runner is a CommandBound).
        CommandRunner& runner;
        LogSink appendLog;
        // The unlock wait in ms, converted from its setting at every dispatch; throws when it is no number.
        std::function<long long()> nolockWaitMs;
        // Tells the host when a dispatch begins and ends, so it can hold hand-overs arriving meanwhile.
        std::function<void(bool busy)> onBusyChanged;
        // Finds a running monitor by its watcher's name; a reload may have replaced it.
        std::function<ChangeSource*(const std::string& name)> findMonitor;
        // The definition file a monitor was started from; without it, the file named by its caption.
        std::function<std::string(const ChangeSource&)> definitionFileOf = {};
        // The definition a running monitor was started with; none for a monitor the registry does not
        // know, whose definition file is then read at its hand-over.
        std::function<std::optional<WatcherDefinition>(const ChangeSource&)> definitionOf = {};
        // Where the definition files are, ending with "/": the file a caption names.
        std::string dataFolder = {};
        std::function<WatcherDefinition(const std::string& file)> readDefinition = {};
        // A watcher's queued files were handed to the runner (its definition file names it); optional.
        std::function<void(const std::string& definitionFile)> onDispatched = {};
    };

    // readDefinition for the program: a definition of its own per read, so an open editor is never
    // disturbed.
    static WatcherDefinition loadDefinitionFile(const std::string& file);

    explicit ChangeQueue(Services services);
    ChangeQueue(const ChangeQueue&) = delete;
    ChangeQueue& operator=(const ChangeQueue&) = delete;
    ~ChangeQueue();

    // Each watcher's dispatch delay; 0 dispatches within the hand-over.
    void setDelay(long long milliseconds);
    // The longest a queued file waits for its dispatch, counted from when it was queued, however often
    // further reports of its watcher restart the delay; 0: no limit.
    void setMaxWait(long long milliseconds);

    // A monitor's hand-over, on the UI thread.
    void monitorChanged(ChangeSource& monitor);
    // Runs what every watcher has queued now, as a clean stop does: a file still being written is waited
    // for once more and then run all the same. An error is logged, never raised.
    void dispatchPending();
    // While paused no command runs: each watcher's reports are kept, its files in the order they came,
    // each once, and run when the pause ends, watcher after watcher in the order they first reported.
    void setPaused(bool paused);
    bool paused() const { return paused_; }

    // The files queued for every watcher, watcher after watcher; and those of one watcher by its name.
    std::vector<std::string> queuedFiles() const;
    std::vector<std::string> queuedFiles(const std::string& watcher) const;
    // The watcher whose files are being dispatched (the last one, between dispatches).
    const std::string& dispatchingWatcher() const { return dispatchingWatcher_; }
    bool queueBusy() const { return queueBusy_; }

private:
    struct WatcherQueue;

    WatcherQueue& queueOf(ChangeSource& monitor);
    void collect(WatcherQueue& queue, ChangeSource& monitor);
    // The delay's (or the maximum wait's) dispatch of one watcher; an error is logged.
    void onQuietTimeElapsed(WatcherQueue& queue);
    void dispatch(WatcherQueue& queue);
    void runQueued(WatcherQueue& queue);
    // The files to run now, in queue order, after their unlock wait: not those that are gone (a skip is
    // logged), nor those whose writer keeps changing them (they go back into the queue for later).
    std::vector<std::string> readyFiles(WatcherQueue& queue, const std::deque<std::string>& files,
                                        long long wait);
    void runBatch(WatcherQueue& queue, const std::vector<std::string>& files);
    void runEach(WatcherQueue& queue, const std::vector<std::string>& files);
    void setBusy(bool busy);

    Services services_;
    long long delay_ = 0;
    long long maxWait_ = 0;
    // In the order their watchers first reported; found by definition file.
    std::vector<std::unique_ptr<WatcherQueue>> queues_;
    std::unordered_map<std::string, WatcherQueue*> byFile_;
    std::string dispatchingWatcher_;
    bool queueBusy_ = false;
    // During a clean stop's dispatch: nothing is put off any more.
    bool finalRun_ = false;
    bool paused_ = false;
    // Watchers whose hand-over reached the queue during a dispatch; processed once it has ended.
    std::vector<std::string> deferred_;
};

} // namespace quorandel
