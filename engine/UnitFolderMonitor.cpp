#include "engine/UnitFolderMonitor.h"

#include "engine/NotifierThreads.h"

#include <exception>
#include <optional>
#include <thread>

namespace quorandel {

using platform::ChangeWait;

TFolderMonitorThread::TFolderMonitorThread(std::shared_ptr<Shared> shared, platform::UiThread& uiThread,
                                           platform::Directory& directory, std::string folder, bool armed)
    : shared_(std::move(shared)), uiThread_(uiThread), directory_(directory), folder_(std::move(folder)),
      armed_(armed) {}

void TFolderMonitorThread::Execute() {
    platform::ChangeNotification& notification = *shared_->notification;
    // Set whenever the folder could not be watched for a while: changes made meanwhile raised no event, so
    // the first armed moment hands over once to let the snapshot find them.
    bool handOverDue = handOverFirst;
    bool pauseFirst = false;
    while (!notification.stopRequested()) {
        if (pauseFirst && !pauseUnlessStopped(kRetryAfterFailure))
            return;
        pauseFirst = false;
        try {
            switch (watchCycle(handOverDue)) {
            case Cycle::Stopped:
                return;
            case Cycle::Rearm:
                break;
            case Cycle::WaitFailed:
                // A wait that fails again at once must not turn into a stream of hand-overs.
                pauseFirst = lastWaitFailed_;
                lastWaitFailed_ = true;
                break;
            }
        } catch (const std::exception& error) {
            // Nothing ends the watch silently: say what happened and start over.
            notification.disarm();
            handOverDue = true;
            pauseFirst = true;
            if (!reportOnUiThread(std::string("The watch failed and restarts: ") + error.what()))
                return;
        }
    }
}

TFolderMonitorThread::Cycle TFolderMonitorThread::watchCycle(bool& handOverDue) {
    platform::ChangeNotification& notification = *shared_->notification;
    bool armed = armed_;
    armed_ = false;
    for (int attempt = 1; attempt <= kArmAttempts && !armed; ++attempt) {
        // Resolved on every attempt: a link may have been pointed elsewhere while the folder was away.
        const std::string target = directory_.finalPath(folder_).value_or(folder_);
        armed = notification.arm(target);
        if (!armed) {
            handOverDue = true;
            if (attempt < kArmAttempts && notification.wait(kArmPause) == ChangeWait::Stopped)
                return Cycle::Stopped;
        }
    }
    if (!armed)
        return reportUnavailable() ? Cycle::Rearm : Cycle::Stopped;
    for (;;) {
        if (!handOverDue) {
            ChangeWait woke = ChangeWait::Changed;
            bool waitFailed = false;
            try {
                woke = notification.wait(std::nullopt);
            } catch (const std::exception&) {
                // A failed wait counts as a change; the next cycle arms a fresh watch.
                waitFailed = true;
            }
            if (waitFailed) {
                if (handOver() == HandOver::Refused)
                    return Cycle::Stopped;
                notification.disarm();
                return Cycle::WaitFailed;
            }
            lastWaitFailed_ = false;
            if (woke == ChangeWait::Stopped)
                return Cycle::Stopped;
            if (woke == ChangeWait::Gone) {
                handOverDue = true;
                return Cycle::Rearm;
            }
        }
        // The watch stays armed across the hand-over: what changes meanwhile wakes the next wait.
        handOverDue = false;
        const HandOver outcome = handOver();
        if (outcome == HandOver::Refused)
            return Cycle::Stopped;
        if (outcome == HandOver::Failed && !directory_.isDirectory(folder_)) {
            // The folder went away: watch for it to come back.
            notification.disarm();
            handOverDue = true;
            return Cycle::Rearm;
        }
        // Any other failure was reported once; the queue and the snapshot keep what they hold, and the
        // next change hands over again. Retrying on a timer would only repeat the same error.
    }
}

bool TFolderMonitorThread::pauseUnlessStopped(std::chrono::milliseconds pause) {
    platform::ChangeNotification& notification = *shared_->notification;
    try {
        return notification.wait(pause) != ChangeWait::Stopped;
    } catch (const std::exception&) {
        std::this_thread::sleep_for(pause);
        return !notification.stopRequested();
    }
}

TFolderMonitorThread::HandOver TFolderMonitorThread::handOver() {
    bool failed = false;
    Shared& shared = *shared_;
    bool ran = false;
    try {
        ran = uiThread_.runAndWait([&shared, &failed] {
            TFolderMonitor* monitor = shared.monitor;
            if (monitor == nullptr)
                return;
            monitor->handOverStarting();
            // A copy: the callback may cancel and destroy its own monitor.
            const TNotifyEvent onChange = monitor->fOnChange;
            try {
                if (onChange)
                    onChange(*monitor);
                shared.errorReported = false;
            } catch (const std::exception& error) {
                failed = true;
                reportError(shared, error.what());
            } catch (...) {
                failed = true;
                reportError(shared, "unknown error");
            }
        });
    } catch (...) {
        failed = true;
    }
    if (!ran || shared.notification->stopRequested())
        return HandOver::Refused;
    return failed ? HandOver::Failed : HandOver::Done;
}

bool TFolderMonitorThread::reportUnavailable() {
    const std::string reason = shared_->notification->armError();
    return reportOnUiThread("The folder is not available: " + folder_ +
                            (reason.empty() ? "" : " (" + reason + ")"));
}

bool TFolderMonitorThread::reportOnUiThread(const std::string& message) {
    Shared& shared = *shared_;
    bool ran = false;
    try {
        ran = uiThread_.runAndWait([&shared, &message] { reportError(shared, message); });
    } catch (...) {
    }
    return ran && !shared.notification->stopRequested();
}

void TFolderMonitorThread::reportError(Shared& shared, const std::string& message) {
    TFolderMonitor* monitor = shared.monitor;
    if (monitor == nullptr || shared.errorReported)
        return;
    shared.errorReported = true;
    const TErrorEvent onError = monitor->fOnError;
    if (!onError)
        return;
    try {
        onError(*monitor, message);
    } catch (...) {
        // The report is best effort; the watch goes on.
    }
}

TFolderMonitor::TFolderMonitor(const EngineServices& services) : services_(services) {}

TFolderMonitor::~TFolderMonitor() {
    Cancel();
}

void TFolderMonitor::MonitorFolder(const std::string& f) {
    armWatch(f);
    startNotifier();
}

void TFolderMonitor::armWatch(const std::string& f) {
    Cancel();
    pending_.reset();
    std::string folder = f;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    auto shared = std::make_shared<TFolderMonitorThread::Shared>();
    shared->notification = services_.notifications.create();
    shared->monitor = this;
    // Armed here, before the caller lists the folder and before the thread runs: a file created in
    // between raises an event instead of waiting unreported for some later change.
    const bool armed = shared->notification->arm(services_.directory.finalPath(folder).value_or(folder));
    pending_ = std::make_shared<TFolderMonitorThread>(shared, services_.uiThread, services_.directory, folder,
                                                      armed);
    folder_ = std::move(folder);
    thread_ = std::move(shared);
}

void TFolderMonitor::startNotifier(bool handOverFirst) {
    if (!pending_)
        return;
    pending_->handOverFirst = handOverFirst;
    services_.threads.start([thread = std::move(pending_)] { thread->Execute(); });
    pending_.reset();
}

std::optional<std::vector<std::string>> TFolderMonitor::takeChangedNames() {
    if (!thread_)
        return std::nullopt;
    return thread_->notification->takeChangedNames();
}

void TFolderMonitor::forgetChangedNames() {
    if (thread_)
        thread_->notification->forgetChangedNames();
}

void TFolderMonitor::discardWatch() noexcept {
    pending_.reset();
    Cancel();
}

void TFolderMonitor::Cancel() noexcept {
    if (!thread_)
        return;
    thread_->monitor = nullptr;
    thread_->notification->stop();
    thread_.reset();
}

} // namespace quorandel
