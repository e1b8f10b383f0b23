// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/Settings.h"
#include "engine/EngineServices.h"
#include "host/DefinitionFolderWatch.h"
#include "host/InstanceMessage.h"
#include "pipeline/CatchUpState.h"
#include "pipeline/ChangeQueue.h"
#include "pipeline/CommandBound.h"
#include "pipeline/DiagnosticLog.h"
#include "pipeline/InlineDispatchExecutor.h"
#include "pipeline/WatcherRegistry.h"
#include "platform/UserMessages.h"

#include <functional>
#include <string>

namespace quorandel {

// The main window's share of the work, without the window: the registry and the change queue wired
// together, start-up, the hand-over from a second start, and the orderly stop.
class Program {
public:
    struct Services {
        EngineServices engine;
        platform::TimerFactory& timers;
        platform::UserMessages& messages;
        CommandRunner& runner;
        DiagnosticLog& log;
        const Settings& settings;
        // Where the dispatches run (the host's threads); none: inline, on the UI thread, as tests drive it.
        DispatchExecutor* dispatchExecutor;
        // Shows the watcher list; empty without a display, where the list goes to the log.
        std::function<void()> showWindow;
        // Redraws the watcher list after its rows changed without a rebuild it asked for; optional.
        std::function<void()> refreshWindow = {};
        // The manual page is installed with the program: the hint for a first start points at it
        // instead of README.md, which an installed copy lacks.
        bool manualPageInstalled = false;
    };

    explicit Program(Services services);

    // Applies the timer settings and starts the monitors; shows the watcher list when none runs, and
    // without a display writes it to the log in any case. Raises, before any watcher starts, an error
    // naming a timer setting that is no whole number or negative, or an unlock wait that is no whole
    // number.
    void init();
    // Rebuilds the watchers and shows their list.
    void showMainWindow();
    // Rebuilds the watchers from the definition files, as every reload does; shows nothing.
    void reloadWatchers();
    // Definition files changed on disk: the watchers are reloaded and the list redrawn, no window shown.
    void reloadChangedDefinitions();
    void onInstanceCommand(InstanceCommand command);
    // Stops every monitor, waits for the dispatches under way and runs what is queued; the end of the
    // session.
    void stop();
    // Delete in the watcher list: the definition file, its catch-up state and whatever the program kept
    // for the watcher's return. Raises, naming the watcher and the file, when the file stays.
    void deleteWatcher(const std::string& file);
    // A watcher the user removed otherwise (the editor retired its file for another folder): nothing is
    // kept for its return.
    void forgetWatcher(const std::string& file) { registry_.forget(file); }
    // Pauses or resumes every watcher's commands; what arrives meanwhile runs on resume (or at stop).
    void setPaused(bool paused) { queue_.setPaused(paused); }

    // Told of every failed command besides the log (cannot start, exit code other than 0, signal, time
    // limit): the watcher and the log line's text after "<watcher>: ". The windows notify the desktop.
    void setFailureHandler(std::function<void(const std::string& watcher, const std::string& text)> handler) {
        failureHandler_ = std::move(handler);
    }

    WatcherRegistry& registry() { return registry_; }
    // The dispatch's commands: bounded by MAX_RUNNING_COMMANDS, their failures logged.
    CommandBound& commands() { return commands_; }

private:
    void appendLog(const std::string& s, LogSeverity severity = LogSeverity::Info) {
        services_.log.add(severity, s);
    }
    // Each row of the last load as one log line; with no watcher at all, where to put one.
    void logWatcherList();
    // Drops the catch-up state of the watchers the last load found switched off.
    void forgetSwitchedOff();
    // Saves the catch-up state of the watcher of a definition file while its monitor runs, or while it
    // waits to come back with the definition file still there.
    void saveCatchUp(const std::string& definitionFile);

    Services services_;
    InlineDispatchExecutor inlineExecutor_;
    DispatchExecutor& executor_;
    std::function<void(const std::string& watcher, const std::string& text)> failureHandler_;
    CommandBound commands_;
    CatchUpState catchUp_;
    ChangeQueue queue_;
    WatcherRegistry registry_;
    DefinitionFolderWatch definitionWatch_;
};

// A watcher's row as one line of text: the caption and the mark the list shows for it.
std::string watcherStatusText(const WatcherRow& rule);

} // namespace quorandel
