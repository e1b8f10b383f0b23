// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/Program.h"

#include "config/Captions.h"
#include "config/DataFolder.h"
#include "config/WatcherActions.h"

#include <chrono>

namespace quorandel {

Program::Program(Services services)
    : services_(std::move(services)),
      executor_(services_.dispatchExecutor ? *services_.dispatchExecutor : inlineExecutor_),
      commands_(CommandBound::Services{
          .inner = services_.runner,
          .appendLog = [this](const std::string& s, LogSeverity severity) { appendLog(s, severity); },
          .onFailure =
              [this](const std::string& watcher, const std::string& text) {
                  if (failureHandler_)
                      failureHandler_(watcher, text);
              },
          .starter = executor_.createLane()}),
      catchUp_([this](const std::string& s, LogSeverity severity) { appendLog(s, severity); }, &executor_),
      queue_(ChangeQueue::Services{
          .timers = services_.timers,
          .runner = commands_,
          .executor = executor_,
          .appendLog = [this](const std::string& s, LogSeverity severity) { appendLog(s, severity); },
          .nolockWaitMs =
              [this] { return static_cast<long long>(services_.settings.integer(Setting::NolockWaitMs)); },
          .definitionFileOf =
              [this](const ChangeSource& monitor) { return registry_.definitionFileOf(monitor); },
          .definitionOf = [this](const ChangeSource& monitor) { return registry_.definitionOf(monitor); },
          .dataFolder = dataFolderPath(),
          .readDefinition = ChangeQueue::loadDefinitionFile,
          .onDispatched = [this](const std::string& file) { saveCatchUp(file); }}),
      registry_(WatcherRegistry::Services{
          services_.engine, services_.timers,
          [this](const std::string& s, LogSeverity severity) { appendLog(s, severity); },
          [this](FileChangesMonitor& monitor) { queue_.monitorChanged(monitor); },
          [this] {
              if (services_.refreshWindow)
                  services_.refreshWindow();
          },
          [this](const std::string& file, const WatcherDefinition& definition) {
              return catchUp_.baseline(file, definition);
          },
          [this](const std::string& file, FileChangesMonitor& monitor, const WatcherDefinition& definition,
                 bool continued) {
              if (catchUp_.needsSaveAfterStart(file, definition, continued))
                  catchUp_.save(file, definition, monitor.snapshotFiles(), {});
          }}),
      definitionWatch_(DefinitionFolderWatch::Services{services_.engine, services_.timers,
                                                       [this] { reloadChangedDefinitions(); }}) {}

void Program::init() {
    const MaxRunningCommands maxRunning = readMaxRunningCommands(services_.settings);
    if (!maxRunning.error.empty())
        appendLog(maxRunning.error, LogSeverity::Failure);
    commands_.setLimit(maxRunning.value);
    const CatchUpSetting catchUp = readCatchUpSetting(services_.settings);
    if (!catchUp.error.empty())
        appendLog(catchUp.error, LogSeverity::Failure);
    catchUp_.setEnabled(catchUp.enabled);
    // A state that is saved keeps a file that is still held for the next start instead of running it half
    // written at the stop.
    queue_.setLeaveHeldAtStop(catchUp.enabled);
    // Every setting the run depends on is checked before any watcher starts.
    const Settings::StartTimings timings = services_.settings.startTimings();
    services_.engine.notifications.setPollInterval(std::chrono::milliseconds(timings.pollIntervalMs));
    commands_.setTimeLimit(timings.commandTimeoutMs);
    definitionWatch_.loading();
    const bool noneRunning = registry_.init(timings.retryTimeMs, [&] {
        queue_.setDelay(timings.queueDelayMs);
        queue_.setMaxWait(timings.queueMaxWaitMs);
    });
    forgetSwitchedOff();
    // Edits by hand take effect on their own. Watched from here on: what changed before was read above.
    try {
        definitionWatch_.start(dataFolderPath());
    } catch (const std::exception& e) {
        appendLog("Definition files changed by hand take effect at the next start or reload only: " +
                  std::string(e.what()));
    }
    if (noneRunning)
        showMainWindow();
    else if (!services_.showWindow)
        logWatcherList();
}

void Program::reloadWatchers() {
    definitionWatch_.loading();
    registry_.loadWatchers(false);
    forgetSwitchedOff();
}

void Program::forgetSwitchedOff() {
    if (!catchUp_.enabled())
        return;
    for (const WatcherRow& row : registry_.rows())
        // A missing folder shows as switched off too; that watcher still owes what arrives meanwhile.
        if (!row.config.empty() && !row.enabled && row.loadErr == LoadError::LE_NONE)
            catchUp_.forget(row.config);
}

void Program::reloadChangedDefinitions() {
    appendLog("Definition files changed on disk; the watchers are reloaded");
    reloadWatchers();
    if (services_.refreshWindow)
        services_.refreshWindow();
    if (!services_.showWindow)
        logWatcherList();
}

void Program::showMainWindow() {
    reloadWatchers();
    if (services_.showWindow) {
        services_.showWindow();
        return;
    }
    appendLog("Watcher list requested; without a display it is written here:");
    logWatcherList();
}

void Program::logWatcherList() {
    bool any = false;
    for (const WatcherRow& rule : registry_.rows()) {
        if (rule.caption == WatcherRegistry::ADD_NEW_ROW)
            continue;
        // A watcher that could not start says so here alone.
        appendLog("Watcher: " + watcherStatusText(rule),
                  rule.loadErr == LoadError::LE_NONE ? LogSeverity::Info : LogSeverity::Failure);
        any = true;
    }
    if (!any)
        appendLog("No watcher yet: each watcher is a file <caption>" + std::string(kDefinitionSuffix) +
                  " in " + dataFolderPath() +
                  (services_.manualPageInstalled ? " (man quorandel, \"EXAMPLES\", shows one)"
                                                 : " (README.md, \"Writing a watcher by hand\", shows one)"));
}

void Program::onInstanceCommand(InstanceCommand command) {
    actOnInstanceCommand(
        command, [this] { showMainWindow(); }, [] {});
}

void Program::stop() {
    definitionWatch_.stop();
    // The snapshots outlive their monitors: they are saved once the queued files have run.
    struct Kept {
        std::string file;
        WatcherDefinition definition;
        std::vector<ListedFile> snapshot;
    };
    std::vector<Kept> kept;
    if (catchUp_.enabled()) {
        for (const auto& monitor : registry_.runningMonitors())
            if (auto definition = registry_.definitionOf(*monitor))
                kept.push_back(
                    {registry_.definitionFileOf(*monitor), std::move(*definition), monitor->snapshotFiles()});
        // A watcher waiting for its folder or for its definition to be whole again owes what it has not
        // seen. One whose definition file vanished leaves its state file as it was: the user may have
        // removed both.
        for (const auto& entry : registry_.kept())
            if (entry.vanishedAt == 0)
                kept.push_back({entry.file, entry.definition, entry.monitor->snapshotFiles()});
    }
    registry_.stopAll();
    // What is queued was reported and is owed its run; a clean stop does not drop it.
    queue_.dispatchPending();
    commands_.startOwed();
    for (auto& watcher : kept)
        catchUp_.save(watcher.file, watcher.definition, std::move(watcher.snapshot),
                      queue_.queuedFiles(filenameToCaption(watcher.file)));
    catchUp_.finish();
    // No event loop serves the posts any more: the last lines are written here.
    executor_.runPosted();
}

void Program::saveCatchUp(const std::string& definitionFile) {
    if (!catchUp_.enabled())
        return;
    const std::string caption = filenameToCaption(definitionFile);
    FileChangesMonitor* monitor = registry_.findMonitor(caption);
    if (monitor && registry_.definitionFileOf(*monitor) == definitionFile) {
        if (auto definition = registry_.definitionOf(*monitor))
            catchUp_.save(definitionFile, *definition, monitor->snapshotFiles(), queue_.queuedFiles(caption));
        return;
    }
    for (const auto& entry : registry_.kept())
        if (entry.file == definitionFile && entry.vanishedAt == 0)
            catchUp_.save(definitionFile, entry.definition, entry.monitor->snapshotFiles(),
                          queue_.queuedFiles(caption));
}

void Program::deleteWatcher(const std::string& file) {
    quorandel::deleteWatcher(file);
    registry_.forget(file);
}

std::string watcherStatusText(const WatcherRow& rule) {
    std::string text = rule.caption;
    switch (rule.loadErr) {
    case LoadError::LE_DRIVE:
        text += "   [DRIVE OFFLINE]";
        break;
    case LoadError::LE_PATH:
        text += "   [PATH NOT FOUND]";
        break;
    case LoadError::LE_OTHER:
        text += "   [ERROR] " + rule.loadError;
        break;
    case LoadError::LE_NONE:
        if (!rule.enabled)
            text += "   [disabled]";
        break;
    }
    if (!rule.loadNotice.empty())
        text += "   (" + rule.loadNotice + ")";
    return text;
}

} // namespace quorandel
