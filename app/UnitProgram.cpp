/*
 * Wires the watcher registry, the change queue and the command bound together: the registry
 * reports a changed monitor to the queue, the queue hands work to the commands and finds monitors
 * by name in the registry, and all three log through appendLog. The commands ask the queue for its
 * last file-change monitor, or an empty name when it has none. init applies the running-command
 * limit, starts the registry and opens the watcher list when it returns true. stop halts every
 * monitor before calling startOwed on the commands.
 */
#include "app/UnitProgram.h"

namespace quorandel {

TProgram::TProgram(Services services)
    : services_(std::move(services)),
      commands_(TCommandBound::Services{services_.runner, services_.messages,
                                        [this](const std::string& s) { appendLog(s); },
                                        [this] { return queue_.lastFileChangeMonitor().value_or(""); }}),
      queue_(TChangeQueue::Services{
          services_.timers, services_.messages, commands_, [this](const std::string& s) { appendLog(s); },
          [this] { return static_cast<long long>(services_.settings.integer("NOLOCK_WAIT_MS")); },
          services_.onBusyChanged, [this](const std::string& name) { return registry_.findMonitor(name); }}),
      registry_(TWatcherRegistry::Services{
          services_.engine, services_.timers, [this](const std::string& s) { appendLog(s); },
          [this](TFileChangesMonitor& monitor) { queue_.monitorChanged(monitor); }}) {}

void TProgram::init() {
    const TMaxRunningCommands maxRunning = readMaxRunningCommands(services_.settings.FileName());
    // A problem reading the limit is only logged; maxRunning.value is applied either way.
    if (!maxRunning.error.empty())
        appendLog(maxRunning.error);
    commands_.setLimit(maxRunning.value);
    const bool noneRunning = registry_.init(services_.settings.integer("RETRY_TIME_MS"), [this] {
        queue_.setDelay(services_.settings.integer("EXECUTE_QUEUE_DELAY"));
    });
    if (noneRunning)
        showMainWindow();
}

void TProgram::showMainWindow() {
    registry_.loadRules(false);
    if (services_.showWindow) {
        services_.showWindow();
        return;
    }
    appendLog("Watcher list requested; without a display it is written here:");
    // Every row except the one captioned ADD_NEW_ROW gets one log line, as ruleStatusText renders
    // it.
    for (const RuleData& rule : registry_.rows())
        if (rule.caption != TWatcherRegistry::ADD_NEW_ROW)
            appendLog("Watcher: " + ruleStatusText(rule));
}

void TProgram::onInstanceCommand(InstanceCommand command) {
    ActOnInstanceCommand(
        command, [this] { showMainWindow(); }, [] {});
}

void TProgram::stop() {
    registry_.stopAllMonitors();
    commands_.startOwed();
}

// A load error takes precedence over the enabled flag: a disabled watcher with LE_PATH shows "
// [PATH NOT FOUND]", not "   [disabled]".
std::string ruleStatusText(const RuleData& rule) {
    switch (rule.loadErr) {
    case TLoadError::LE_DRIVE:
        return rule.caption + "   [DRIVE OFFLINE]";
    case TLoadError::LE_PATH:
        return rule.caption + "   [PATH NOT FOUND]";
    case TLoadError::LE_OTHER:
        return rule.caption + "   [ERROR] " + rule.loadErrMsg;
    case TLoadError::LE_NONE:
        break;
    }
    return rule.enabled ? rule.caption : rule.caption + "   [disabled]";
}

} // namespace quorandel
