// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/WatcherDefinition.h"
#include "engine/ChangeSource.h"
#include "pipeline/CommandRunner.h"
#include "pipeline/DispatchExecutor.h"
#include "pipeline/LogSink.h"
#include "pipeline/WatcherDispatch.h"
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
// batch; its files run in the order they were reported, with the definition it was started with. The
// UI thread only keeps the books: a dispatch (the writer waits and the launches) runs on its watcher's
// lane of the executor, one after another per watcher, and never waits for another watcher's.
class ChangeQueue {
public:
    struct Services {
        platform::TimerFactory& timers;
        // Runs the commands and reports their failures (the program's runner is a CommandBound); called
        // from the dispatch lanes.
        CommandRunner& runner;
        // Where dispatches run; what they report comes back through its posts.
        DispatchExecutor& executor;
        // UI thread only: the dispatches' lines reach it through posts, in the order they were written.
        LogSink appendLog;
        // The unlock wait in ms, converted from its setting at every dispatch; throws when it is no number.
        std::function<long long()> nolockWaitMs;
        // The definition file a monitor was started from; without it, the file named by its caption.
        std::function<std::string(const ChangeSource&)> definitionFileOf = {};
        // The definition a running monitor was started with; none for a monitor the registry does not
        // know, whose definition file is then read at its hand-over.
        std::function<std::optional<WatcherDefinition>(const ChangeSource&)> definitionOf = {};
        // Where the definition files are, ending with "/": the file a caption names.
        std::string dataFolder = {};
        std::function<WatcherDefinition(const std::string& file)> readDefinition = {};
        // A dispatch of a watcher has ended and nothing of it is under way (its definition file names it);
        // optional.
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

    // At the clean stop, a file that its writer still holds after the unlock wait is left queued (for a
    // saved catch-up state) instead of run.
    void setLeaveHeldAtStop(bool leave) { leaveHeldAtStop_ = leave; }

    // How often files held by their writer are looked at again, besides the hand-overs their writers'
    // events cause.
    static constexpr long long kHeldRecheckMs = 1000;

    // A monitor's hand-over, on the UI thread.
    void monitorChanged(ChangeSource& monitor);
    // The clean stop: waits for the dispatches under way, then runs what every watcher has queued and
    // waits for that too; a file still being written is waited for once more and then run all the same.
    // An error is logged, never raised.
    void dispatchPending();
    // While paused no new dispatch starts (one under way finishes): each watcher's reports are kept, its
    // files in the order they came, each once, and run when the pause ends, watcher after watcher in the
    // order they first reported.
    void setPaused(bool paused);
    bool paused() const { return paused_; }

    // The files queued for every watcher, watcher after watcher; and those of one watcher by its name.
    // Files that already ran and are only watched for a change are not among them.
    std::vector<std::string> queuedFiles() const;
    std::vector<std::string> queuedFiles(const std::string& watcher) const;
    // Whether a dispatch of any watcher is under way.
    bool dispatching() const;

private:
    struct WatcherQueue;

    WatcherQueue& queueOf(ChangeSource& monitor);
    // Queues what the hand-over found; true when it brought a file to run or to settle.
    bool collect(WatcherQueue& queue, ChangeSource& monitor);
    // The delay's (or the maximum wait's) dispatch of one watcher; an error is logged. behindUnderWay: it
    // goes to the lane now, behind a dispatch under way, instead of starting once that one has ended.
    void onQuietTimeElapsed(WatcherQueue& queue, bool behindUnderWay = false);
    void dispatch(WatcherQueue& queue, bool behindUnderWay);
    // Hands the queued files to the watcher's lane.
    void startDispatch(WatcherQueue& queue);
    void launch(WatcherQueue& queue, WatcherDispatch job);
    // Back on the UI thread: the files put back go first, before what was reported meanwhile.
    void dispatchEnded(WatcherQueue& queue, const WatcherDefinition& definition,
                       std::vector<QueuedFile> putBack);
    // The held files are looked at again once a while, as long as any is left.
    void armRecheck(WatcherQueue& queue);
    // Waits for every lane, then runs what their dispatches posted.
    void finishDispatches();

    Services services_;
    long long delay_ = 0;
    long long maxWait_ = 0;
    // In the order their watchers first reported; found by definition file.
    std::vector<std::unique_ptr<WatcherQueue>> queues_;
    std::unordered_map<std::string, WatcherQueue*> byFile_;
    // During a clean stop's dispatch: nothing is put off any more.
    bool finalRun_ = false;
    bool leaveHeldAtStop_ = false;
    bool paused_ = false;
    // Steps posted by a lane find the queue gone once it is.
    std::shared_ptr<ChangeQueue*> self_ = std::make_shared<ChangeQueue*>(this);
};

} // namespace quorandel
