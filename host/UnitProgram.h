#pragma once

#include "config/UnitSettings.h"
#include "engine/EngineServices.h"
#include "host/UnitInstanceMessage.h"
#include "pipeline/UnitChangeQueue.h"
#include "pipeline/UnitCommandBound.h"
#include "pipeline/UnitDiagnosticLog.h"
#include "pipeline/UnitWatcherRegistry.h"

#include <functional>
#include <string>

namespace quorandel {

// The main window's share of the work, without the window: the registry and the change queue wired
// together, start-up, the hand-over from a second start, and the orderly stop.
class TProgram {
public:
    struct Services {
        EngineServices engine;
        platform::TimerFactory& timers;
        platform::UserMessages& messages;
        CommandRunner& runner;
        TDiagnosticLog& log;
        const TSettings& settings;
        // The host holds hand-overs while a dispatch runs.
        std::function<void(bool busy)> onBusyChanged;
        // Shows the watcher list; empty without a display, where the list goes to the log.
        std::function<void()> showWindow;
    };

    explicit TProgram(Services services);

    // Applies the timer settings and starts the monitors; shows the watcher list when none runs, and
    // without a display writes it to the log in any case. Raises, before any watcher starts, an error
    // naming a timer setting that is no whole number or negative, or an unlock wait that is no whole
    // number.
    void init();
    // Rebuilds the watchers and shows their list.
    void showMainWindow();
    void onInstanceCommand(InstanceCommand command);
    // Stops every monitor and runs what is queued; the end of the session.
    void stop();

    TWatcherRegistry& registry() { return registry_; }
    // The dispatch's commands: bounded by MAX_RUNNING_COMMANDS, their failures logged.
    TCommandBound& commands() { return commands_; }

private:
    void appendLog(const std::string& s, LogSeverity severity = LogSeverity::Info) {
        services_.log.AppendLog(severity, s);
    }
    // Each row of the last load as one log line; with no watcher at all, where to put one.
    void logWatcherList();

    Services services_;
    TCommandBound commands_;
    TChangeQueue queue_;
    TWatcherRegistry registry_;
};

// A watcher's row as one line of text: the caption and the mark the list shows for it.
std::string ruleStatusText(const RuleData& rule);

} // namespace quorandel
