#pragma once

#include "config/WatcherDefinition.h"
#include "engine/ChangeSource.h"
#include "pipeline/CommandRunner.h"
#include "pipeline/LogSink.h"
#include "platform/Timer.h"
#include "platform/UserMessages.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quorandel {

// Collects the files that monitors report and runs their watcher's command once the reports pause.
class ChangeQueue {
public:
    struct Services {
        platform::TimerFactory& timers;
        platform::UserMessages& messages;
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
        // Where the definition files are, ending with "/": the file a caption names.
        std::string dataFolder = {};
        // Reads the definition file a dispatch runs, at dispatch time: an edit made meanwhile counts.
        std::function<WatcherDefinition(const std::string& file)> readDefinition = {};
    };

    // readDefinition for the program: a definition of its own per read, so an open editor is never
    // disturbed.
    static WatcherDefinition loadDefinitionFile(const std::string& file);

    explicit ChangeQueue(Services services);
    ChangeQueue(const ChangeQueue&) = delete;
    ChangeQueue& operator=(const ChangeQueue&) = delete;

    // The dispatch delay; 0 dispatches within the hand-over.
    void setDelay(long long milliseconds) { quietTimer_->setInterval(milliseconds); }
    // The longest a queued file waits for its dispatch, counted from when it was queued, however often
    // further reports restart the delay; 0: no limit.
    void setMaxWait(long long milliseconds);

    // A monitor's hand-over, on the UI thread.
    void monitorChanged(ChangeSource& monitor);
    // The dispatch; the delay timer's handler.
    void onQuietTimeElapsed();
    // Runs what is queued now, as a clean stop does, a pause or not; an error is shown, never raised.
    void dispatchPending();
    // While paused no command runs: each watcher's reports are kept, its files in the order they came,
    // each once, and run when the pause ends, watcher after watcher in the order they first reported.
    void setPaused(bool paused);
    bool paused() const { return paused_; }

    const std::deque<std::string>& queuedFiles() const { return queuedFiles_; }
    // The watcher whose files are queued. Kept by name: a reload destroys the monitors, not the queue.
    const std::optional<std::string>& queuedWatcher() const { return queuedWatcher_; }
    bool queueBusy() const { return queueBusy_; }

private:
    // A watcher's files held while paused.
    struct HeldFiles {
        std::string watcher;
        std::string definitionFile;
        std::deque<std::string> files;
        std::unordered_set<std::string> queued;
    };

    void collect(ChangeSource& monitor, std::deque<std::string>& files,
                 std::unordered_set<std::string>& queued);
    void hold(ChangeSource& monitor, const std::string& definitionFile);
    // Runs what was queued before the pause, then what was held during it.
    void runHeld();
    void dispatch();
    // Whether the file is still there after its unlock wait; logs a skip when it is gone.
    bool readyToRun(const std::string& path, long long wait);
    void runBatch(const std::string& command, long long wait);
    void runEach(const WatcherDefinition& definition, long long wait);
    void execute(const std::string& commandLine);
    void setBusy(bool busy);
    void onTimer();

    Services services_;
    std::unique_ptr<platform::Timer> quietTimer_;
    // Counts from the first file queued after a dispatch; never restarted by later reports.
    std::unique_ptr<platform::Timer> maxWaitTimer_;
    long long maxWait_ = 0;
    std::deque<std::string> queuedFiles_;
    // The paths in queuedFiles_: a path is queued once until it is dispatched.
    std::unordered_set<std::string> queued_;
    std::optional<std::string> queuedWatcher_;
    // The definition file of that watcher, taken when it reported: the dispatch reads this one.
    std::string lastDefinitionFile_;
    bool queueBusy_ = false;
    // Watchers whose hand-over reached the queue during a dispatch; processed once it has ended.
    std::vector<std::string> deferred_;
    bool paused_ = false;
    std::vector<HeldFiles> held_;
};

} // namespace quorandel
