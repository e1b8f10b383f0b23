#pragma once

#include "config/UnitWatcherDefinition.h"
#include "pipeline/UnitCommandRunner.h"
#include "platform/Timer.h"
#include "platform/UserMessages.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorandel {

class TFileChangesMonitor;

// Collects the files that monitors report and runs their watcher's command once the reports pause.
class TChangeQueue {
public:
    struct Services {
        platform::TimerFactory& timers;
        platform::UserMessages& messages;
        CommandRunner& runner;
        std::function<void(const std::string&)> appendLog;
        // The unlock wait in ms, converted from its setting at every dispatch; throws when it is no number.
        std::function<long long()> nolockWaitMs;
        // Tells the host when a dispatch begins and ends, so it can hold hand-overs arriving meanwhile.
        std::function<void(bool busy)> onBusyChanged;
        // Finds a running monitor by its watcher's name; a reload may have replaced it.
        std::function<TFileChangesMonitor*(const std::string& name)> findMonitor;
        // The definition file a monitor was started from; without it, the file named by its caption.
        std::function<std::string(const TFileChangesMonitor&)> definitionFileOf = {};
    };

    explicit TChangeQueue(Services services);
    TChangeQueue(const TChangeQueue&) = delete;
    TChangeQueue& operator=(const TChangeQueue&) = delete;

    // The dispatch delay; 0 dispatches within the hand-over.
    void setDelay(long long milliseconds) { timChangeQueue->setInterval(milliseconds); }

    // A monitor's hand-over, on the UI thread.
    void monitorChanged(TFileChangesMonitor& monitor);
    // The dispatch; the delay timer's handler.
    void timChangeQueueTimer();

    const std::deque<std::string>& changesQueue() const { return changesQueue_; }
    // The watcher whose files are queued. Kept by name: a reload destroys the monitors, not the queue.
    const std::optional<std::string>& lastFileChangeMonitor() const { return lastFileChangeMonitor_; }
    bool queueBusy() const { return queueBusy_; }

private:
    void collect(TFileChangesMonitor& monitor);
    void dispatch();
    void runBatch(const std::string& command, long long wait);
    void runEach(const std::string& command, long long wait);
    void execute(const std::string& commandLine);
    void setBusy(bool busy);

    Services services_;
    std::unique_ptr<platform::Timer> timChangeQueue;
    // The dispatch's own loader: its reads never disturb an open editor.
    TWatcherDefinition loader_;
    std::deque<std::string> changesQueue_;
    std::optional<std::string> lastFileChangeMonitor_;
    // The definition file of that watcher, taken when it reported: the dispatch reads this one.
    std::string lastDefinitionFile_;
    bool queueBusy_ = false;
    // Watchers whose hand-over reached the queue during a dispatch; processed once it has ended.
    std::vector<std::string> deferred_;
};

} // namespace quorandel
