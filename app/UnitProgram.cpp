#include "app/UnitProgram.h"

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
