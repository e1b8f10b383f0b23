/*
 * Wires the command bound, the change queue and the watcher registry together through callbacks
 * into one another, and runs their start-up and stop. The registry passes monitor changes to the
 * queue, the queue hands its dispatches to the command bound, and the bound logs through this
 * class and names the monitor the queue saw last. init reads the command limit and the timer
 * settings, starts the registry, then shows or logs the watcher list; stop ends monitoring and
 * flushes what is queued.
 */
#include "host/UnitProgram.h"

#include "config/UnitCaptions.h"
#include "config/UnitDataFolder.h"

namespace quorandel {

// commands_ is built before queue_, and queue_ before registry_, so these callbacks may run only
// after construction. The member order in the class decides this.
TProgram::TProgram(Services services)
    : services_(std::move(services)),
      commands_(TCommandBound::Services{
          services_.runner, services_.messages,
          [this](const std::string& s, LogSeverity severity) { appendLog(s, severity); },
          [this] { return queue_.lastFileChangeMonitor().value_or(""); }}),
      queue_(TChangeQueue::Services{
          .timers = services_.timers,
          .messages = services_.messages,
          .runner = commands_,
          .appendLog = [this](const std::string& s, LogSeverity severity) { appendLog(s, severity); },
          .nolockWaitMs =
              [this] { return static_cast<long long>(services_.settings.integer(Setting::NolockWaitMs)); },
          .onBusyChanged = services_.onBusyChanged,
          .findMonitor = [this](const std::string& name) { return registry_.findMonitor(name); },
          .definitionFileOf =
              [this](const ChangeSource& monitor) { return registry_.definitionFileOf(monitor); },
          .dataFolder = GetDataFolder(),
          .readDefinition = TChangeQueue::loadDefinitionFile}),
      registry_(TWatcherRegistry::Services{
          services_.engine, services_.timers,
          [this](const std::string& s, LogSeverity severity) { appendLog(s, severity); },
          [this](TFileChangesMonitor& monitor) { queue_.monitorChanged(monitor); }}) {}

void TProgram::init() {
    // An error in MAX_RUNNING_COMMANDS is logged as a failure rather than raised, and the value
    // the reader returned is applied anyway.
    const TMaxRunningCommands maxRunning = readMaxRunningCommands(services_.settings.FileName());
    if (!maxRunning.error.empty())
        appendLog(maxRunning.error, LogSeverity::Failure);
    commands_.setLimit(maxRunning.value);
    // Every setting the run depends on is checked before any watcher starts. The unlock wait is still
    // read again at each dispatch.
    const long long retryTimeMs = services_.settings.interval(Setting::RetryTimeMs);
    const long long queueDelayMs = services_.settings.interval(Setting::ExecuteQueueDelay);
    const long long queueMaxWaitMs = services_.settings.interval(Setting::ExecuteQueueMaxWaitMs);
    services_.settings.checkedInteger(Setting::NolockWaitMs);
    // The callback sets the queue's delay and maximum wait. The returned flag is true when no
    // watcher runs.
    const bool noneRunning = registry_.init(retryTimeMs, [&] {
        queue_.setDelay(queueDelayMs);
        queue_.setMaxWait(queueMaxWaitMs);
    });
    // With a display the list appears only when nothing runs. Without one it is logged in either
    // case, by showMainWindow in the first.
    if (noneRunning)
        showMainWindow();
    else if (!services_.showWindow)
        logWatcherList();
}

void TProgram::showMainWindow() {
    // The rows are rebuilt first, so the window or the log shows the definition files as they are
    // now.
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
        // The placeholder row for adding a watcher is skipped, so a list that holds only that row
        // counts as empty.
        if (rule.caption == TWatcherRegistry::ADD_NEW_ROW)
            continue;
        // A watcher that could not start says so here alone.
        appendLog("Watcher: " + ruleStatusText(rule),
                  rule.loadErr == TLoadError::LE_NONE ? LogSeverity::Info : LogSeverity::Failure);
        any = true;
    }
    if (!any)
        appendLog("No watcher yet: each watcher is a file <caption>" + std::string(kDefinitionSuffix) +
                  " in " + GetDataFolder() + " (README.md, \"Writing a watcher by hand\", shows one)");
}

void TProgram::onInstanceCommand(InstanceCommand command) {
    // No window exists here to bring forward, so the raise step does nothing and both commands
    // only rebuild and show the list.
    ActOnInstanceCommand(
        command, [this] { showMainWindow(); }, [] {});
}

void TProgram::stop() {
    // The monitors stop first; then pending dispatches run, and the bound starts the commands it
    // still owes.
    registry_.stopAllMonitors();
    // What is queued was reported and is owed its run; a clean stop does not drop it.
    queue_.dispatchPending();
    commands_.startOwed();
}

// A load error outranks the disabled mark, so a row switched off by a missing path shows "[PATH
// NOT FOUND]". A disabled row named "Backup" reads "Backup   [disabled]". A load notice is
// appended in every case.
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
