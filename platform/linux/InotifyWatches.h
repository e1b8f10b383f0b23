#pragma once

#include "platform/Result.h"
#include "platform/linux/UniqueFd.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quorandel::platform_linux {

class InotifyChangeNotification;

// The program's one inotify instance. The per-user limit on instances (128 by default) counts every
// program of the user, so an instance per watcher would starve the user's other programs; watches are
// limited separately and only they grow with the number of watchers. A reader thread routes each event
// to the notifications watching its watch descriptor (two watchers of one folder share one). The same
// thread follows the mount table: a file system mounted over a watched folder, or unmounted from under
// it, leaves the watch on files that are no longer the folder's, so such a watch counts as gone.
class InotifyWatches {
public:
    // The instance every notification of this process shares; made when first asked for and closed when
    // the last user lets go.
    static std::shared_ptr<InotifyWatches> processWide();

    InotifyWatches();
    ~InotifyWatches();
    InotifyWatches(const InotifyWatches&) = delete;
    InotifyWatches& operator=(const InotifyWatches&) = delete;

    // Instances opened so far; one for the whole run unless opening failed.
    int instancesOpened() const { return instancesOpened_; }

private:
    friend class InotifyChangeNotification;

    // The rest is for the notifications, with mutex_ held.
    platform::Result<void> addLocked(InotifyChangeNotification& notification, const std::string& folder);
    void removeLocked(InotifyChangeNotification& notification);
    // Reads every event queued now and routes it; never blocks.
    void drainLocked();

    void route(const char* buffer, long size);
    // Marks a change (or the folder gone) for a notification and wakes its wait.
    static void wake(InotifyChangeNotification& n, bool gone);
    void readLoop();
    // After a change of the mount table: ends the watches whose folder is now another directory.
    void checkMounts();

    std::mutex mutex_;
    UniqueFd inotify_;
    UniqueFd wake_;
    UniqueFd mounts_;
    bool stopping_ = false;
    int instancesOpened_ = 0;
    std::thread reader_;
    std::unordered_map<int, std::vector<InotifyChangeNotification*>> byWatch_;
};

} // namespace quorandel::platform_linux
