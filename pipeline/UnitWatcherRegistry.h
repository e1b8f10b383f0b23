#pragma once

#include "config/UnitWatcherDefinition.h"
#include "engine/UnitFileChanges.h"
#include "pipeline/UnitChangeQueue.h"
#include "pipeline/UnitRuleData.h"
#include "platform/Timer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorandel {

// Turns the definition files into running monitors and into the rows of the watcher list.
class TWatcherRegistry {
public:
    inline static const std::string ADD_NEW_ROW = "[ Add new Watcher ]";

    struct Services {
        EngineServices engine;
        platform::TimerFactory& timers;
        LogSink appendLog;
        // Where each started monitor reports.
        std::function<void(TFileChangesMonitor&)> onChange;
    };

    explicit TWatcherRegistry(Services services);
    ~TWatcherRegistry();
    TWatcherRegistry(const TWatcherRegistry&) = delete;
    TWatcherRegistry& operator=(const TWatcherRegistry&) = delete;

    // Start-up: the retry interval, the monitors, then applyQueueDelay (which sets the dispatch delay and
    // throws when its setting is no whole number). Returns whether the main window is to be shown: no
    // monitor could be started.
    bool init(long long retryTimeMs, const std::function<void()>& applyQueueDelay);

    void loadRules(bool onlyMonitors);
    bool loadMonitor(const std::string& file, RuleData* rule = nullptr);
    static bool isFolderRetryable(const std::string& folder);
    // Why a watcher of folder cannot start before its folder is even listed: LE_DRIVE without an existing
    // root, LE_PATH for a missing folder under one, LE_NONE when the folder is there.
    static TLoadError folderProblem(const std::string& folder);
    void timRetryTimer();
    void stopAllMonitors();

    // The rows of the last loadRules, "[ Add new Watcher ]" last.
    const std::vector<RuleData>& rows() const { return rows_; }
    const std::vector<std::unique_ptr<TFileChangesMonitor>>& fileChangesList() const {
        return fileChangesList_;
    }
    const std::vector<std::string>& retryConfigList() const { return retryConfigList_; }
    TFileChangesMonitor* findMonitor(const std::string& name) const;
    // The definition file a running monitor was started from; empty for a monitor not running here.
    std::string definitionFileOf(const ChangeSource& monitor) const;

    // The definition files of the data folder, in directory order.
    static std::vector<std::string> definitionFiles();

private:
    // loadMonitor, taking over the snapshot of the monitor being replaced where it still fits.
    bool startMonitor(const std::string& file, RuleData* rule, const TFileChangesMonitor* previous);
    // Runs the retry timer while starts wait to be retried, unless its interval is 0 (never).
    void armRetry();

    Services services_;
    std::unique_ptr<platform::Timer> timRetry;
    // The registry's own loader: background loads never disturb an open editor.
    TWatcherDefinition loader_;
    std::vector<std::unique_ptr<TFileChangesMonitor>> fileChangesList_;
    // The definition file of each monitor of fileChangesList_, at the same index.
    std::vector<std::string> monitorFiles_;
    std::vector<std::string> retryConfigList_;
    std::vector<RuleData> rows_;
};

} // namespace quorandel
