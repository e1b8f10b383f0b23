// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Result.h"
#include "platform/linux/UniqueFd.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quorandel::platform_linux {

class InotifyChangeNotification;

// A symbolic link met on the way to a folder: the folder that holds it, and its name there.
struct LinkPlace {
    std::string folder;
    std::string name;
};
// The symbolic links that resolving the absolute path goes through, in the order met (none for a
// relative path); stops where the path cannot be followed further.
std::vector<LinkPlace> linksOnTheWay(const std::string& path);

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
    // Watches the folder holding link for a change of that name; a folder that cannot be watched is
    // left out (the link is then followed only when the watch restarts for another reason).
    void watchLinkLocked(InotifyChangeNotification& notification, const LinkPlace& link);
    // Reads every event queued now and routes it; never blocks.
    void drainLocked();

    void route(const char* buffer, long size);
    // Marks a change (or the folder gone) for a notification and wakes its wait.
    static void wake(InotifyChangeNotification& n, bool gone);
    // The event on watch is about a link on the way to some watched folder: have the reader look at
    // the watched folders again.
    void routeLinkEvent(int watch, std::uint32_t mask, std::string_view name);
    // Removes a watch that nobody uses any more.
    void releaseLocked(int watch);
    void readLoop();
    // After a change of the mount table or of a link on the way: ends the watches whose folder, as its
    // watcher names it, leads to another directory now.
    void checkMounts();

    std::mutex mutex_;
    UniqueFd inotify_;
    UniqueFd wake_;
    UniqueFd mounts_;
    bool stopping_ = false;
    int instancesOpened_ = 0;
    std::thread reader_;
    std::unordered_map<int, std::vector<InotifyChangeNotification*>> byWatch_;
    // Watches on folders that hold links on the way to watched folders (one may also be in byWatch_).
    struct LinkWatcher {
        InotifyChangeNotification* notification;
        std::string name;
    };
    std::unordered_map<int, std::vector<LinkWatcher>> byLinkWatch_;
    // A link on the way changed: the reader is to run checkMounts.
    bool linksChanged_ = false;
};

} // namespace quorandel::platform_linux
