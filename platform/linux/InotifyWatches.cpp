// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/InotifyWatches.h"

#include "platform/linux/ErrnoCode.h"
#include "platform/linux/InotifyChangeNotification.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quorandel::platform_linux {
namespace {

constexpr std::uint32_t kCounted =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
// What replacing, renaming or removing a link raises in the folder that holds it.
constexpr std::uint32_t kLinkMoved = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// Every watch of the instance gets one mask: a second add for the same folder replaces it.
constexpr std::uint32_t kWatchMask = kCounted | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// As the system's own resolution allows.
constexpr int kMostLinks = 40;

std::vector<std::string> componentsOf(const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t begin = 0; begin < path.size();) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        if (end > begin)
            parts.push_back(path.substr(begin, end - begin));
        begin = end + 1;
    }
    return parts;
}

std::string readLink(const std::string& path) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t got = ::readlink(path.c_str(), target.data(), target.size());
        if (got < 0)
            return {};
        if (static_cast<std::size_t>(got) < target.size()) {
            target.resize(static_cast<std::size_t>(got));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

} // namespace

std::vector<LinkPlace> linksOnTheWay(const std::string& path) {
    std::vector<LinkPlace> links;
    if (path.empty() || path.front() != '/')
        return links;
    // What is left to resolve, next component last; and the part resolved so far, free of links.
    std::vector<std::string> rest = componentsOf(path);
    std::reverse(rest.begin(), rest.end());
    std::string done;
    int followed = 0;
    while (!rest.empty()) {
        const std::string part = std::move(rest.back());
        rest.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            done.erase(std::min(done.rfind('/'), done.size()));
            continue;
        }
        const std::string next = done + "/" + part;
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0)
            break;
        if (!S_ISLNK(info.st_mode)) {
            done = next;
            continue;
        }
        const std::string target = readLink(next);
        if (target.empty() || ++followed > kMostLinks)
            break;
        links.push_back({done.empty() ? "/" : done, part});
        std::vector<std::string> parts = componentsOf(target);
        rest.insert(rest.end(), parts.rbegin(), parts.rend());
        if (target.front() == '/')
            done.clear();
    }
    return links;
}

void InotifyWatches::wake(InotifyChangeNotification& n, bool gone) {
    using Pending = InotifyChangeNotification::Pending;
    const bool wasIdle = n.pending_ == Pending::Nothing;
    if (gone || wasIdle)
        n.pending_ = gone ? Pending::Gone : Pending::Changed;
    if (wasIdle)
        n.woken_.notify_one();
}

std::shared_ptr<InotifyWatches> InotifyWatches::processWide() {
    static std::mutex mutex;
    static std::weak_ptr<InotifyWatches> shared;
    std::lock_guard lock(mutex);
    auto watches = shared.lock();
    if (!watches) {
        watches = std::make_shared<InotifyWatches>();
        shared = watches;
    }
    return watches;
}

InotifyWatches::InotifyWatches() {
    wake_.reset(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!wake_)
        throw std::runtime_error(std::string("cannot create a wake-up event: ") + std::strerror(errno));
}

InotifyWatches::~InotifyWatches() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    const std::uint64_t one = 1;
    while (::write(wake_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    if (reader_.joinable())
        reader_.join();
}

platform::Result<void> InotifyWatches::addLocked(InotifyChangeNotification& notification,
                                                 const std::string& folder) {
    if (!inotify_) {
        // Opened on first use, and tried again at the next arm when the system refused it.
        UniqueFd fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!fd)
            return errnoCode();
        inotify_ = std::move(fd);
        ++instancesOpened_;
        // The kernel signals every change of the mount table on this file through poll; without it
        // (no /proc) mounts go unnoticed as before.
        mounts_.reset(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
        reader_ = std::thread([this] { readLoop(); });
    }
    const int watch = ::inotify_add_watch(inotify_.get(), folder.c_str(), kWatchMask);
    if (watch < 0)
        return errnoCode();
    notification.watch_ = watch;
    byWatch_[watch].push_back(&notification);
    return {};
}

void InotifyWatches::removeLocked(InotifyChangeNotification& notification) {
    for (const int watch : std::exchange(notification.linkWatches_, {})) {
        const auto found = byLinkWatch_.find(watch);
        if (found == byLinkWatch_.end())
            continue;
        std::erase_if(found->second, [&](const LinkWatcher& w) { return w.notification == &notification; });
        if (found->second.empty()) {
            byLinkWatch_.erase(found);
            releaseLocked(watch);
        }
    }
    const int watch = notification.watch_;
    notification.watch_ = -1;
    if (watch < 0)
        return;
    const auto found = byWatch_.find(watch);
    if (found == byWatch_.end())
        return;
    auto& watchers = found->second;
    watchers.erase(std::remove(watchers.begin(), watchers.end(), &notification), watchers.end());
    if (!watchers.empty())
        return;
    byWatch_.erase(found);
    releaseLocked(watch);
}

void InotifyWatches::releaseLocked(int watch) {
    if (byWatch_.count(watch) != 0 || byLinkWatch_.count(watch) != 0)
        return;
    // Its IN_IGNORED finds no one: descriptors are handed out cyclically, not reused at once.
    ::inotify_rm_watch(inotify_.get(), watch);
}

void InotifyWatches::watchLinkLocked(InotifyChangeNotification& notification, const LinkPlace& link) {
    if (!inotify_)
        return;
    const int watch = ::inotify_add_watch(inotify_.get(), link.folder.c_str(), kWatchMask);
    if (watch < 0)
        return;
    byLinkWatch_[watch].push_back({&notification, link.name});
    notification.linkWatches_.push_back(watch);
}

void InotifyWatches::drainLocked() {
    if (!inotify_)
        return;
    alignas(inotify_event) char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(inotify_.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        route(buffer, got);
    }
}

void InotifyWatches::route(const char* buffer, long size) {
    for (long at = 0; at < size;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const char* name = buffer + at + sizeof(inotify_event);
        at += static_cast<long>(sizeof(inotify_event) + event.len);
        if (event.mask & IN_Q_OVERFLOW) {
            // Lost events may have been anyone's.
            for (auto& [watch, watchers] : byWatch_)
                for (InotifyChangeNotification* n : watchers) {
                    n->namesKnown_ = false;
                    n->changedNames_.clear();
                    wake(*n, false);
                }
            if (!byLinkWatch_.empty())
                routeLinkEvent(-1, event.mask, {});
            continue;
        }
        if (byLinkWatch_.count(event.wd) != 0)
            routeLinkEvent(event.wd, event.mask, event.len > 0 ? std::string_view(name) : std::string_view());
        const auto found = byWatch_.find(event.wd);
        if (found == byWatch_.end() && (event.mask & kFolderGone) && !(event.mask & IN_IGNORED) &&
            byLinkWatch_.count(event.wd) == 0)
            // A folder that held a link has gone: nobody watches it any more.
            ::inotify_rm_watch(inotify_.get(), event.wd);
        if (found == byWatch_.end())
            continue;
        if (event.mask & kFolderGone) {
            for (InotifyChangeNotification* n : found->second) {
                n->watch_ = -1;
                wake(*n, true);
            }
            byWatch_.erase(found);
            if (!(event.mask & IN_IGNORED) && byLinkWatch_.count(event.wd) == 0)
                ::inotify_rm_watch(inotify_.get(), event.wd);
            continue;
        }
        if (!(event.mask & kCounted) || (event.mask & IN_ISDIR) || event.len == 0)
            continue;
        for (InotifyChangeNotification* n : found->second) {
            if (n->namesKnown_)
                n->changedNames_.add(name);
            wake(*n, false);
        }
    }
}

void InotifyWatches::routeLinkEvent(int watch, std::uint32_t mask, std::string_view name) {
    const bool folderGone = (mask & kFolderGone) != 0;
    bool changed = watch < 0;
    if (const auto found = byLinkWatch_.find(watch); found != byLinkWatch_.end()) {
        for (const LinkWatcher& w : found->second)
            changed = changed || folderGone || ((mask & kLinkMoved) && w.name == name);
        if (folderGone) {
            // The folder and the link in it are gone; the check ends the watches that went with them.
            for (const LinkWatcher& w : found->second)
                std::erase(w.notification->linkWatches_, watch);
            byLinkWatch_.erase(found);
        }
    }
    if (!changed || std::exchange(linksChanged_, true))
        return;
    // The reader looks, also when this event was read by a wait on another thread.
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
}

void InotifyWatches::readLoop() {
    for (;;) {
        // A negative descriptor is left out by poll.
        pollfd fds[3] = {{wake_.get(), POLLIN, 0}, {inotify_.get(), POLLIN, 0}, {mounts_.get(), POLLPRI, 0}};
        if (::poll(fds, 3, -1) < 0 && errno != EINTR)
            return;
        bool linksChanged = false;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            if (fds[0].revents & POLLIN) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto got = ::read(wake_.get(), &count, sizeof count);
            }
            drainLocked();
            linksChanged = std::exchange(linksChanged_, false);
        }
        // Polling the file took the change note; the next change raises it again.
        if ((fds[2].revents & (POLLPRI | POLLERR)) || linksChanged)
            checkMounts();
    }
}

void InotifyWatches::checkMounts() {
    struct Watched {
        InotifyChangeNotification* notification;
        int watch;
        std::string named;
        std::uint64_t device;
        std::uint64_t inode;
    };
    std::vector<Watched> watched;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [watch, watchers] : byWatch_)
            for (InotifyChangeNotification* n : watchers)
                watched.push_back({n, watch, n->named_, n->device_, n->inode_});
    }
    // Looked at without the lock: a folder on a share that stopped answering must not stall the others.
    // Each as its watcher names it: two watchers of one folder may reach it by different links.
    std::vector<Watched> moved;
    for (auto& w : watched) {
        struct stat info {};
        if (::stat(w.named.c_str(), &info) != 0 || info.st_dev != w.device || info.st_ino != w.inode)
            moved.push_back(std::move(w));
    }
    std::lock_guard lock(mutex_);
    for (const Watched& w : moved) {
        const auto found = byWatch_.find(w.watch);
        if (found == byWatch_.end())
            continue;
        InotifyChangeNotification* n = w.notification;
        // Still the same arm: not ended, re-armed or gone meanwhile.
        if (std::find(found->second.begin(), found->second.end(), n) == found->second.end() ||
            n->named_ != w.named || n->device_ != w.device || n->inode_ != w.inode)
            continue;
        removeLocked(*n);
        wake(*n, true);
    }
}

} // namespace quorandel::platform_linux
