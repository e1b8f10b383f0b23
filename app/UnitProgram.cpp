#include "app/UnitProgram.h"

#include "config/UnitDataFolder.h"

namespace quorandel {

TProgram::TProgram(Services services)
    : services_(std::move(services)),
      queue_(TChangeQueue::Services{
          services_.timers, services_.messages, services_.runner,
          [this](const std::string& s) { appendLog(s); },
          [this] { return static_cast<long long>(services_.settings.integer("NOLOCK_WAIT_MS")); },
          services_.onBusyChanged, [this](const std::string& name) { return registry_.findMonitor(name); },
          [this](const TFileChangesMonitor& monitor) { return registry_.definitionFileOf(monitor); }}),
      registry_(TWatcherRegistry::Services{
          services_.engine, services_.timers, [this](const std::string& s) { appendLog(s); },
          [this](TFileChangesMonitor& monitor) { queue_.monitorChanged(monitor); }}) {}

void TProgram::init() {
    // Every setting the run depends on is checked before any watcher starts. The unlock wait is still
    // read again at each dispatch.
    const long long retryTimeMs = services_.settings.interval("RETRY_TIME_MS");
    const long long queueDelayMs = services_.settings.interval("EXECUTE_QUEUE_DELAY");
    services_.settings.checkedInteger("NOLOCK_WAIT_MS");
    const bool noneRunning = registry_.init(retryTimeMs, [&] { queue_.setDelay(queueDelayMs); });
    if (noneRunning)
        showMainWindow();
    else if (!services_.showWindow)
        logWatcherList();
}

void TProgram::showMainWindow() {
    registry_.loadRules(false);
    if (services_.showWindow) {
        services_.showWindow();
        return;
    }
    appendLog("Watcher list requested; without a display it is written here:");
    logWatcherList();
}

void TProgram::logWatcherList() {
    bool any = false;
    for (const RuleData& rule : registry_.rows()) {
        if (rule.caption == TWatcherRegistry::ADD_NEW_ROW)
            continue;
        appendLog("Watcher: " + ruleStatusText(rule));
        any = true;
    }
    if (!any)
        appendLog("No watcher yet: each watcher is a file <caption>.qd.ini in " + GetDataFolder() +
                  " (README.md, \"Writing a watcher by hand\", shows one)");
}

void TProgram::onInstanceCommand(InstanceCommand command) {
    ActOnInstanceCommand(
        command, [this] { showMainWindow(); }, [] {});
}

void TProgram::stop() {
    registry_.stopAllMonitors();
}

std::string ruleStatusText(const RuleData& rule) {
    std::string text = rule.caption;
    switch (rule.loadErr) {
    case TLoadError::LE_DRIVE:
        text += "   [DRIVE OFFLINE]";
        break;
    case TLoadError::LE_PATH:
        text += "   [PATH NOT FOUND]";
        break;
    case TLoadError::LE_OTHER:
        text += "   [ERROR] " + rule.loadErrMsg;
        break;
    case TLoadError::LE_NONE:
        if (!rule.enabled)
            text += "   [disabled]";
        break;
    }
    if (!rule.loadNotice.empty())
        text += "   (" + rule.loadNotice + ")";
    return text;
}

} // namespace quorandel
