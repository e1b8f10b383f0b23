// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Result.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace quorandel::platform {

enum class ChangeWait {
    Changed,  // something in the folder changed (or events were lost, which counts as a change)
    Gone,     // the folder itself went away (deleted, moved, unmounted); the watch is no longer armed
    TimedOut, // the time-out passed first
    Stopped,  // stop() was called
};

// The change notification of one notifier thread: a watch on one folder (its subfolders not included)
// and a stop request that any thread may raise.
class ChangeNotification {
public:
    ChangeNotification() = default;
    ChangeNotification(const ChangeNotification&) = delete;
    ChangeNotification& operator=(const ChangeNotification&) = delete;
    virtual ~ChangeNotification() = default;

    // Arms a watch on folder, replacing any earlier one and whatever it had queued. Fails with the system's
    // code when the folder cannot be watched now; a system limit that refuses one more watch fails with
    // std::errc::too_many_files_open (watch instances) or std::errc::no_space_on_device (watches).
    virtual Result<void> arm(const std::string& folder) = 0;
    // arm for a folder that named (the folder as its watcher gives it) leads to through symbolic links.
    // Where the platform can tell, the watch then also ends, as if the folder went away, when one of
    // those links is pointed elsewhere; by default it cannot.
    virtual Result<void> armThrough(const std::string& folder, const std::string& named) {
        (void)named;
        return arm(folder);
    }
    virtual void disarm() = 0;
    // Blocks until a change arrives, the folder goes away, the time-out passes (none: wait for ever) or a
    // stop is requested. Without an armed watch only a stop or the time-out ends it. When it wakes for a
    // change it drains every event queued at that moment, so that a burst gives one wake; changes that
    // arrive later wake the next wait.
    virtual ChangeWait wait(std::optional<std::chrono::milliseconds> timeout) = 0;
    // The names of the entries that the changes handed out by wait() so far were about, since the last
    // call; none when that is not known (the watch was (re-)armed, or events were lost) and every entry
    // must be looked at again. Thread-safe.
    virtual std::optional<std::vector<std::string>> takeChangedNames() = 0;
    // Makes the next takeChangedNames() answer "not known". Thread-safe.
    virtual void forgetChangedNames() = 0;
    // Thread-safe and never blocks; wakes a wait at once, and every later wait returns Stopped.
    virtual void stop() = 0;
    virtual bool stopRequested() const = 0;

    // The file system the armed folder lies on (its device), or 0 when not known or nothing is armed. A
    // folder on another file system than before (a disk mounted over it, or unmounted from under it) is
    // another set of files. Thread-safe.
    virtual std::uint64_t fileSystem() const { return 0; }
    // How often the armed folder is compared as a whole besides its events, because its file system
    // reports only the changes made through this machine (network and FUSE file systems); none when
    // the events tell everything. Thread-safe.
    virtual std::optional<std::chrono::milliseconds> pollInterval() const { return std::nullopt; }
};

// True when an arm failed because a system limit refused one more watch, not because of the folder:
// waiting for the folder will not help.
inline bool refusedByLimit(const std::error_code& armError) {
    return armError == std::errc::too_many_files_open || armError == std::errc::no_space_on_device;
}

class ChangeNotificationFactory {
public:
    ChangeNotificationFactory() = default;
    ChangeNotificationFactory(const ChangeNotificationFactory&) = delete;
    ChangeNotificationFactory& operator=(const ChangeNotificationFactory&) = delete;
    virtual ~ChangeNotificationFactory() = default;

    virtual std::unique_ptr<ChangeNotification> create() = 0;

    // The interval at which notifications made from now on compare a folder whose file system does not
    // report other machines' changes; zero: never, events only.
    void setPollInterval(std::chrono::milliseconds interval) { pollInterval_ = interval; }
    std::chrono::milliseconds pollInterval() const { return pollInterval_; }

private:
    std::chrono::milliseconds pollInterval_{2000};
};

} // namespace quorandel::platform
