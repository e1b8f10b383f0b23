// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/EngineServices.h"
#include "engine/HandOverWork.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace quorandel {

class FolderMonitor;

using ChangeHandler = std::function<void(FolderMonitor& sender)>;
using ErrorHandler = std::function<void(FolderMonitor& sender, const std::string& message)>;

// The waiting half of a monitor: arms a watch on the folder, waits, has its work prepare each hand-over
// and hands the change over to the UI thread. It shares only the state below and that work with its
// monitor; the monitor's fields are read on the UI thread, inside hand-over steps, never by the thread.
class FolderMonitorThread {
public:
    static constexpr int kArmAttempts = 10;
    static constexpr std::chrono::milliseconds kArmPause{100};
    // The pause before a new cycle after an unexpected error, or after waits that fail in a row.
    static constexpr std::chrono::milliseconds kRetryAfterFailure{1000};

    struct Shared {
        std::unique_ptr<platform::ChangeNotification> notification;
        // UI thread only: the monitor to call back (none once cancelled), and whether an error was reported
        // since the last hand-over that succeeded.
        FolderMonitor* monitor = nullptr;
        bool errorReported = false;
        // Where the folder lay as last armed (folderPlace; 0: not known); written by the thread before
        // the hand-over that follows the arm.
        std::atomic<std::uint64_t> fileSystem{0};
        // The file system and the final path of that arm; written before the thread starts, then by the
        // thread alone.
        std::uint64_t armedDevice = 0;
        std::string armedTarget;
    };

    FolderMonitorThread(std::shared_ptr<Shared> shared, platform::UiThread& uiThread,
                        platform::Directory& directory, std::string folder, bool armed);
    // Before the thread starts: what it does before and after each hand-over.
    void setWork(std::shared_ptr<HandOverWork> work) { work_ = std::move(work); }

    // Runs step() until the thread is to stop.
    void run();
    // One blocking move of the loop: a pause, an attempt to arm, or a wait and the hand-over it leads to.
    // False once the thread is to stop. Tests drive it directly, without a thread.
    bool step();

private:
    enum class HandOver { Done, Failed, Refused };
    enum class Phase { Pause, Arm, Watch };
    bool armStep();
    bool watchStep();
    HandOver handOver();
    bool reportUnavailable(const std::error_code& armError);
    // After a re-arm: says that the folder is back after it was reported unavailable, and moved (when
    // not empty): that its link points elsewhere or another file system lies there now; false once the
    // thread is to stop.
    bool reportRearmed(bool wasUnavailable, const std::string& moved);
    // Arms the watch on where the folder leads now and notes that place; what it says when the place
    // changed, in moved.
    platform::Result<void> armOnTarget(std::string& moved);
    // Reports through the monitor's OnError; false once the thread is to stop.
    bool reportOnUiThread(const std::string& message);
    bool pauseUnlessStopped(std::chrono::milliseconds pause);
    static void reportError(Shared& shared, const std::string& message);

    std::shared_ptr<Shared> shared_;
    platform::UiThread& uiThread_;
    platform::Directory& directory_;
    std::string folder_;
    std::shared_ptr<HandOverWork> work_;
    // The watch was armed before the thread started; the first cycle goes straight to waiting.
    bool armed_;
    bool lastWaitFailed_ = false;
    Phase phase_ = Phase::Arm;
    // Attempts to arm made in the current arming cycle.
    int armAttempts_ = 0;
    // Set whenever the folder could not be watched for a while: changes made meanwhile raised no event, so
    // the first armed moment hands over once to let the snapshot find them. Taken from handOverFirst at
    // the first step.
    bool handOverDue_ = false;
    bool started_ = false;
    bool reportedUnavailable_ = false;

public:
    // Hand over once as soon as the watch is armed, before waiting for any change.
    bool handOverFirst = false;
};

// Watches one folder (not its subfolders) and calls changeHandler on the UI thread after changes in it.
class FolderMonitor {
public:
    explicit FolderMonitor(const EngineServices& services);
    FolderMonitor(const FolderMonitor&) = delete;
    FolderMonitor& operator=(const FolderMonitor&) = delete;
    // Cancels the notifier thread; it never calls back afterwards.
    virtual ~FolderMonitor();

    const ChangeHandler& changeHandler() const { return onChange_; }
    void setOnChange(ChangeHandler onChange) { onChange_ = std::move(onChange); }
    // Runs on the UI thread once when hand-overs start failing (the message of what escaped changeHandler),
    // the folder cannot be watched for a whole arming cycle, or the watch had to restart after an unexpected
    // error; not again until a hand-over succeeds. A failed hand-over is tried again at the next change.
    void setOnError(ErrorHandler onError) { onError_ = std::move(onError); }
    // Runs on the UI thread when a watch comes back: the folder is available again after a reported
    // failure, lies on another file system than before (a disk mounted over it or unmounted), or its
    // symbolic link points at another folder now.
    void setOnNotice(ErrorHandler onNotice) { onNotice_ = std::move(onNotice); }

    // Starts the notifier thread on f (a "/" is appended unless f ends with one). The folder need not
    // exist yet. Calling it again restarts the watch on the new folder. Raises, starting nothing, when a
    // system limit refuses the watch.
    void watch(const std::string& f);
    // Asks the thread to stop and returns at once; no callback runs afterwards and the monitor may be
    // destroyed right away. Never raises.
    void cancel() noexcept;

    const std::string& folder() const { return folder_; }
    // How often the folder is compared as a whole besides its events (a network file system); none when
    // its events tell everything.
    std::optional<std::chrono::milliseconds> pollInterval() const;

protected:
    // The file system the folder lay on when last armed; 0 when not known.
    std::uint64_t watchedFileSystem() const;
    const EngineServices& services() const { return services_; }
    // watch in two steps, so a subclass can take its snapshot between arming and starting the
    // thread; discardWatch drops an armed watch whose thread is not to start.
    void armWatch(const std::string& f);
    // handOverFirst: the owner's snapshot may already be behind the folder; hand over once at once.
    // work: what the thread does before and after each hand-over.
    void startNotifier(bool handOverFirst = false, std::shared_ptr<HandOverWork> work = nullptr);
    void discardWatch() noexcept;
    // The names the changes since the last call were about; none when unknown (see ChangeNotification).
    std::optional<std::vector<std::string>> takeChangedNames();
    void forgetChangedNames();

private:
    friend class FolderMonitorThread;

    EngineServices services_;
    std::string folder_;
    ChangeHandler onChange_;
    ErrorHandler onError_;
    ErrorHandler onNotice_;
    std::shared_ptr<FolderMonitorThread::Shared> thread_;
    std::shared_ptr<FolderMonitorThread> pending_;
};

} // namespace quorandel
