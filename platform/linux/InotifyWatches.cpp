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

namespace quorandel::platform_linux {
namespace {

constexpr std::uint32_t kCounted =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

} // namespace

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
    const int watch = ::inotify_add_watch(inotify_.get(), folder.c_str(),
                                          kCounted | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (watch < 0)
        return errnoCode();
    notification.watch_ = watch;
    byWatch_[watch].push_back(&notification);
    return {};
}

void InotifyWatches::removeLocked(InotifyChangeNotification& notification) {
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
    // Its IN_IGNORED finds no one: descriptors are handed out cyclically, not reused at once.
    ::inotify_rm_watch(inotify_.get(), watch);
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
            continue;
        }
        const auto found = byWatch_.find(event.wd);
        if (found == byWatch_.end())
            continue;
        if (event.mask & kFolderGone) {
            for (InotifyChangeNotification* n : found->second) {
                n->watch_ = -1;
                wake(*n, true);
            }
            byWatch_.erase(found);
            if (!(event.mask & IN_IGNORED))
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

void InotifyWatches::readLoop() {
    for (;;) {
        // A negative descriptor is left out by poll.
        pollfd fds[3] = {{wake_.get(), POLLIN, 0}, {inotify_.get(), POLLIN, 0}, {mounts_.get(), POLLPRI, 0}};
        if (::poll(fds, 3, -1) < 0 && errno != EINTR)
            return;
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
            drainLocked();
        }
        // Polling the file took the change note; the next change raises it again.
        if (fds[2].revents & (POLLPRI | POLLERR))
            checkMounts();
    }
}

void InotifyWatches::checkMounts() {
    struct Watched {
        int watch;
        std::string folder;
        std::uint64_t device;
        std::uint64_t inode;
    };
    std::vector<Watched> watched;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [watch, watchers] : byWatch_)
            if (!watchers.empty())
                watched.push_back(
                    {watch, watchers.front()->folder_, watchers.front()->device_, watchers.front()->inode_});
    }
    // Looked at without the lock: a folder on a share that stopped answering must not stall the others.
    std::vector<Watched> moved;
    for (auto& w : watched) {
        struct stat info {};
        if (::stat(w.folder.c_str(), &info) != 0 || info.st_dev != w.device || info.st_ino != w.inode)
            moved.push_back(std::move(w));
    }
    std::lock_guard lock(mutex_);
    for (const Watched& w : moved) {
        const auto found = byWatch_.find(w.watch);
        if (found == byWatch_.end() || found->second.empty() || found->second.front()->folder_ != w.folder)
            continue;
        for (InotifyChangeNotification* n : found->second) {
            n->watch_ = -1;
            wake(*n, true);
        }
        byWatch_.erase(found);
        ::inotify_rm_watch(inotify_.get(), w.watch);
    }
}

} // namespace quorandel::platform_linux
