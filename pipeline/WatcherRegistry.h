// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/WatcherDefinition.h"
#include "engine/FileChangesMonitor.h"
#include "pipeline/ChangeQueue.h"
#include "pipeline/WatcherRow.h"
#include "platform/Timer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorandel {

// Turns the definition files into running monitors and into the rows of the watcher list.
class WatcherRegistry {
public:
    inline static const std::string ADD_NEW_ROW = "[ Add new Watcher ]";

    struct Services {
        EngineServices engine;
        platform::TimerFactory& timers;
        LogSink appendLog;
        // Where each started monitor reports.
        std::function<void(FileChangesMonitor&)> onChange;
        // A retry changed rows() without a reload; optional.
        std::function<void()> onRowsChanged = {};
        // At the program's start (not a reload): the snapshot a watcher starts from instead of what its
        // folder holds, its first hand-over then reporting what is new or changed since; optional.
        std::function<std::optional<std::vector<ListedFile>>(const std::string& file,
                                                             const WatcherDefinition&)>
            startingBaseline = {};
        // A monitor started; continued: from a starting baseline or the snapshot of the one it replaces.
        std::function<void(const std::string& file, FileChangesMonitor&, const WatcherDefinition&,
                           bool continued)>
            onStarted = {};
    };

    explicit WatcherRegistry(Services services);
    ~WatcherRegistry();
    WatcherRegistry(const WatcherRegistry&) = delete;
    WatcherRegistry& operator=(const WatcherRegistry&) = delete;

    // Start-up: the retry interval, the monitors, then applyQueueDelay (which sets the dispatch delay and
    // throws when its setting is no whole number). Returns whether the main window is to be shown: no
    // monitor could be started.
    bool init(long long retryTimeMs, const std::function<void()>& applyQueueDelay);

    // Stops every monitor and starts the watchers of the definition files again; every watcher that
    // fails to start for its folder (missing, its root missing, refused by a system limit, an error) is
    // then tried again every retry interval.
    void loadWatchers(bool onlyMonitors);
    bool loadWatcher(const std::string& file, WatcherRow* rule = nullptr);
    void onRetryTimeElapsed();
    void stopAll();

    // The rows of the last loadWatchers, "[ Add new Watcher ]" last.
    const std::vector<WatcherRow>& rows() const { return rows_; }
    const std::vector<std::unique_ptr<FileChangesMonitor>>& runningMonitors() const {
        return runningMonitors_;
    }
    const std::vector<std::string>& retryList() const { return retryList_; }
    FileChangesMonitor* findMonitor(const std::string& name) const;
    // The definition file a running monitor was started from; empty for a monitor not running here.
    std::string definitionFileOf(const ChangeSource& monitor) const;
    // The definition a running monitor was started with; none for a monitor not running here.
    std::optional<WatcherDefinition> definitionOf(const ChangeSource& monitor) const;

    // The definition files of the data folder, in directory order.
    static std::vector<std::string> definitionFiles();

    // How many watchers whose definition file vanished keep their snapshot; the one gone longest is
    // forgotten first.
    static constexpr std::size_t kVanishedKept = 64;

    // The stopped monitor of a watcher that ran and is to come back, with the definition it ran with.
    struct Kept {
        std::string file;
        std::unique_ptr<FileChangesMonitor> monitor;
        WatcherDefinition definition;
        // When its definition file vanished, counted in reloads; 0 while the file is there.
        std::uint64_t vanishedAt = 0;
    };
    const std::vector<Kept>& kept() const { return parked_; }
    // A watcher removed on purpose (Delete in the list): what it kept for its return is dropped, and its
    // monitor, running until the next reload, is then not kept either.
    void forget(const std::string& file);

private:
    enum class Start { Started, Disabled, NotStartable, Retry };
    // loadWatcher, taking over the snapshot of the monitor being replaced where it still fits.
    Start startMonitor(const std::string& file, WatcherRow* rule, const FileChangesMonitor* previous);
    // Keeps at most kVanishedKept watchers whose definition vanished, forgetting the one gone longest.
    void forgetVanishedBeyondBound();
    // Runs the retry timer while starts wait to be retried, unless its interval is 0 (never).
    void armRetry();
    WatcherRow* rowOf(const std::string& file);

    Services services_;
    std::unique_ptr<platform::Timer> retryTimer_;
    // The registry's own loader: background loads never disturb an open editor.
    WatcherDefinition loader_;
    std::vector<std::unique_ptr<FileChangesMonitor>> runningMonitors_;
    // The definition file of each monitor of runningMonitors_, at the same index.
    std::vector<std::string> monitorFiles_;
    // The definition each of them was started with, at the same index: its dispatches run this one.
    std::vector<WatcherDefinition> monitorDefinitions_;
    std::vector<std::string> retryList_;
    // The stopped monitors of watchers that ran until a reload found their folder gone, their definition
    // unable to start (unreadable, a key missing) or their definition file gone: when the watcher starts
    // again on the same folder, mask and events it takes over the snapshot, so files that arrived
    // meanwhile still run, as for a folder that comes back while watched. A switched-off watcher keeps
    // nothing: what arrives while it is off is not its business.
    std::vector<Kept> parked_;
    std::uint64_t reloads_ = 0;
    std::vector<WatcherRow> rows_;
    // While init() starts the watchers.
    bool starting_ = false;
    // Definition files that init() found unable to start: their first start asks for the starting
    // baseline, as init() would have.
    std::set<std::string> startOwed_;
    // Definition files removed on purpose since the last reload.
    std::set<std::string> forgotten_;
};

} // namespace quorandel
