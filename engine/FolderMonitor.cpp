// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderMonitor.h"

#include "engine/ArmError.h"
#include "engine/FolderError.h"
#include "engine/FolderPlace.h"
#include "engine/NotifierThreads.h"
#include "platform/PathRules.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace quorandel {

using platform::ChangeWait;

FolderMonitorThread::FolderMonitorThread(std::shared_ptr<Shared> shared, platform::UiThread& uiThread,
                                         platform::Directory& directory, std::string folder, bool armed)
    : shared_(std::move(shared)), uiThread_(uiThread), directory_(directory), folder_(std::move(folder)),
      armed_(armed) {}

void FolderMonitorThread::run() {
    while (step()) {
    }
}

bool FolderMonitorThread::step() {
    platform::ChangeNotification& notification = *shared_->notification;
    if (!started_) {
        started_ = true;
        handOverDue_ = handOverFirst;
    }
    if (notification.stopRequested())
        return false;
    try {
        switch (phase_) {
        case Phase::Pause:
            phase_ = Phase::Arm;
            return pauseUnlessStopped(kRetryAfterFailure);
        case Phase::Arm:
            return armStep();
        case Phase::Watch:
            return watchStep();
        }
    } catch (const std::exception& error) {
        // Nothing ends the watch silently: say what happened and start over.
        notification.disarm();
        handOverDue_ = true;
        armAttempts_ = 0;
        phase_ = Phase::Pause;
        return reportOnUiThread(std::string("The watch failed and restarts: ") + error.what());
    }
    return false;
}

bool FolderMonitorThread::armStep() {
    platform::ChangeNotification& notification = *shared_->notification;
    if (armed_) {
        armed_ = false;
        phase_ = Phase::Watch;
        return true;
    }
    ++armAttempts_;
    std::string moved;
    const auto armed = armOnTarget(moved);
    if (armed) {
        armAttempts_ = 0;
        phase_ = Phase::Watch;
        if (!reportedUnavailable_ && moved.empty())
            return true;
        return reportRearmed(std::exchange(reportedUnavailable_, false), moved);
    }
    handOverDue_ = true;
    if (armAttempts_ < kArmAttempts)
        return notification.wait(kArmPause) != ChangeWait::Stopped;
    // A whole cycle without a watch: say so, and start the next cycle at once.
    armAttempts_ = 0;
    return reportUnavailable(armed.error());
}

platform::Result<void> FolderMonitorThread::armOnTarget(std::string& moved) {
    platform::ChangeNotification& notification = *shared_->notification;
    Shared& shared = *shared_;
    // Resolved on every attempt: a link may have been pointed elsewhere while the folder was away.
    const std::string target = directory_.finalPath(folder_).value_or(folder_);
    auto armed = notification.armThrough(target, folder_);
    if (!armed)
        return armed;
    const std::uint64_t device = notification.fileSystem();
    shared.fileSystem = folderPlace(device, target);
    if (!shared.armedTarget.empty() && target != shared.armedTarget)
        moved = "The folder's link points elsewhere now: " + target;
    else if (shared.armedDevice != 0 && device != 0 && device != shared.armedDevice)
        moved = "The folder lies on another file system now: " + folder_;
    shared.armedDevice = device;
    shared.armedTarget = target;
    return armed;
}

bool FolderMonitorThread::watchStep() {
    platform::ChangeNotification& notification = *shared_->notification;
    if (!handOverDue_) {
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
                return false;
            notification.disarm();
            // A wait that fails again at once must not turn into a stream of hand-overs.
            phase_ = lastWaitFailed_ ? Phase::Pause : Phase::Arm;
            lastWaitFailed_ = true;
            return true;
        }
        lastWaitFailed_ = false;
        if (woke == ChangeWait::Stopped)
            return false;
        if (woke == ChangeWait::Gone) {
            handOverDue_ = true;
            phase_ = Phase::Arm;
            return true;
        }
    }
    // The watch stays armed across the hand-over: what changes meanwhile wakes the next wait.
    handOverDue_ = false;
    const HandOver outcome = handOver();
    if (outcome == HandOver::Refused)
        return false;
    if (outcome == HandOver::Failed && !directory_.isDirectory(folder_)) {
        // The folder went away: watch for it to come back.
        notification.disarm();
        handOverDue_ = true;
        phase_ = Phase::Arm;
    }
    // Any other failure was reported once; the queue and the snapshot keep what they hold, and the next
    // change hands over again. Retrying on a timer would only repeat the same error.
    return true;
}

bool FolderMonitorThread::pauseUnlessStopped(std::chrono::milliseconds pause) {
    platform::ChangeNotification& notification = *shared_->notification;
    try {
        return notification.wait(pause) != ChangeWait::Stopped;
    } catch (const std::exception&) {
        std::this_thread::sleep_for(pause);
        return !notification.stopRequested();
    }
}

FolderMonitorThread::HandOver FolderMonitorThread::handOver() {
    bool failed = false;
    Shared& shared = *shared_;
    bool ran = false;
    // Read and compared here, so the UI thread's step only receives the lists.
    if (work_ && !shared.notification->stopRequested())
        work_->prepare(*shared.notification, shared.fileSystem.load());
    try {
        ran = uiThread_.runAndWait([&shared, &failed] {
            FolderMonitor* monitor = shared.monitor;
            if (monitor == nullptr)
                return;
            // A copy: the callback may cancel and destroy its own monitor.
            const ChangeHandler onChange = monitor->onChange_;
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
    if (work_)
        work_->finish();
    if (!ran || shared.notification->stopRequested())
        return HandOver::Refused;
    return failed ? HandOver::Failed : HandOver::Done;
}

bool FolderMonitorThread::reportUnavailable(const std::error_code& armError) {
    reportedUnavailable_ = true;
    const std::string reason = armErrorText(armError);
    return reportOnUiThread("The folder is not available: " + folder_ +
                            (reason.empty() ? "" : " (" + reason + ")"));
}

bool FolderMonitorThread::reportRearmed(bool wasUnavailable, const std::string& moved) {
    Shared& shared = *shared_;
    const std::string& folder = folder_;
    bool ran = false;
    try {
        ran = uiThread_.runAndWait([&shared, &folder, &moved, wasUnavailable] {
            FolderMonitor* monitor = shared.monitor;
            if (monitor == nullptr)
                return;
            if (wasUnavailable)
                shared.errorReported = false;
            const ErrorHandler onNotice = monitor->onNotice_;
            if (!onNotice)
                return;
            try {
                if (wasUnavailable)
                    onNotice(*monitor, "The folder is available again: " + folder);
                if (!moved.empty())
                    onNotice(*monitor, moved);
            } catch (...) {
                // Best effort, as reports are.
            }
        });
    } catch (...) {
    }
    return ran && !shared.notification->stopRequested();
}

bool FolderMonitorThread::reportOnUiThread(const std::string& message) {
    Shared& shared = *shared_;
    bool ran = false;
    try {
        ran = uiThread_.runAndWait([&shared, &message] { reportError(shared, message); });
    } catch (...) {
    }
    return ran && !shared.notification->stopRequested();
}

void FolderMonitorThread::reportError(Shared& shared, const std::string& message) {
    FolderMonitor* monitor = shared.monitor;
    if (monitor == nullptr || shared.errorReported)
        return;
    shared.errorReported = true;
    const ErrorHandler onError = monitor->onError_;
    if (!onError)
        return;
    try {
        onError(*monitor, message);
    } catch (...) {
        // The report is best effort; the watch goes on.
    }
}

FolderMonitor::FolderMonitor(const EngineServices& services) : services_(services) {}

FolderMonitor::~FolderMonitor() {
    cancel();
}

void FolderMonitor::watch(const std::string& f) {
    armWatch(f);
    startNotifier();
}

void FolderMonitor::armWatch(const std::string& f) {
    cancel();
    pending_.reset();
    std::string folder = platform::withTrailingSeparator(f);
    auto shared = std::make_shared<FolderMonitorThread::Shared>();
    shared->notification = services_.notifications.create();
    shared->monitor = this;
    // Armed here, before the caller lists the folder and before the thread runs: a file created in
    // between raises an event instead of waiting unreported for some later change.
    const std::string target = services_.directory.finalPath(folder).value_or(folder);
    const auto armed = shared->notification->armThrough(target, folder);
    if (armed) {
        shared->armedDevice = shared->notification->fileSystem();
        shared->armedTarget = target;
        shared->fileSystem = folderPlace(shared->armedDevice, target);
    }
    if (!armed && platform::refusedByLimit(armed.error()))
        // The folder is fine but the system allows no further watch: no retry of the thread would help,
        // and the owner must not count this watcher as running.
        throw FolderError(armErrorText(armed.error()), armed.error());
    pending_ = std::make_shared<FolderMonitorThread>(shared, services_.uiThread, services_.directory, folder,
                                                     armed.ok());
    folder_ = std::move(folder);
    thread_ = std::move(shared);
}

void FolderMonitor::startNotifier(bool handOverFirst, std::shared_ptr<HandOverWork> work) {
    if (!pending_)
        return;
    pending_->handOverFirst = handOverFirst;
    pending_->setWork(std::move(work));
    services_.threads.start([thread = std::move(pending_)] { thread->run(); });
    pending_.reset();
}

std::optional<std::chrono::milliseconds> FolderMonitor::pollInterval() const {
    return thread_ ? thread_->notification->pollInterval() : std::nullopt;
}

std::uint64_t FolderMonitor::watchedFileSystem() const {
    return thread_ ? thread_->fileSystem.load() : 0;
}

std::optional<std::vector<std::string>> FolderMonitor::takeChangedNames() {
    if (!thread_)
        return std::nullopt;
    return thread_->notification->takeChangedNames();
}

void FolderMonitor::forgetChangedNames() {
    if (thread_)
        thread_->notification->forgetChangedNames();
}

void FolderMonitor::discardWatch() noexcept {
    pending_.reset();
    cancel();
}

void FolderMonitor::cancel() noexcept {
    if (!thread_)
        return;
    thread_->monitor = nullptr;
    thread_->notification->stop();
    thread_.reset();
}

} // namespace quorandel
