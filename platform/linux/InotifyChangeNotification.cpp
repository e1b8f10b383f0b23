// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/InotifyChangeNotification.h"

#include "platform/linux/InotifyWatches.h"
#include "platform/linux/NetworkFileSystem.h"

#include <mutex>
#include <sys/stat.h>

namespace quorandel::platform_linux {

// Shares the process-wide instance with a zero poll interval, so a folder on a network file system
// is never polled.
InotifyChangeNotification::InotifyChangeNotification()
    : InotifyChangeNotification(InotifyWatches::processWide()) {}

InotifyChangeNotification::InotifyChangeNotification(std::shared_ptr<InotifyWatches> watches,
                                                     std::chrono::milliseconds pollInterval)
    : watches_(std::move(watches)), pollInterval_(pollInterval) {}

// Unregistering under the shared mutex keeps the reader thread from routing an event to this
// object once it is destroyed.
InotifyChangeNotification::~InotifyChangeNotification() {
    std::lock_guard lock(watches_->mutex_);
    watches_->removeLocked(*this);
}

namespace {

// Lets "/a/b/" and "/a/b" compare equal; the size check keeps "/" as it is.
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The same device and inode mean the same directory, whatever path reached it.
bool sameDirectory(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

// named equals folder, so no links are looked up or watched.
platform::Result<void> InotifyChangeNotification::arm(const std::string& folder) {
    return armThrough(folder, folder);
}

platform::Result<void> InotifyChangeNotification::armThrough(const std::string& folder,
                                                             const std::string& named) {
    // Looked up before the lock is taken: a path through a share that stopped answering must not stall
    // the other watchers.
    const bool linked = withoutTrailingSlashes(named) != withoutTrailingSlashes(folder);
    // For named "/home/u/link" and folder "/data/real" the paths differ, so the links on the way
    // to named are collected.
    const std::vector<LinkPlace> links = linked ? linksOnTheWay(named) : std::vector<LinkPlace>{};
    std::lock_guard lock(watches_->mutex_);
    // Dropping the old watch first means a notification holds at most one folder watch, plus the
    // watches on its links.
    watches_->removeLocked(*this);
    // Whatever happened while nothing watched is unknown, and nothing queued before is news any more.
    pending_ = Pending::Nothing;
    namesKnown_ = false;
    changedNames_.clear();
    device_ = 0;
    inode_ = 0;
    pollEvery_.reset();
    auto added = watches_->addLocked(*this, folder);
    // On failure the error is returned with nothing watched and watch_ still -1.
    if (!added)
        return added;
    folder_ = folder;
    named_ = named;
    struct stat info {};
    // The folder's identity, kept for checkMounts; if stat fails, both stay 0 and the first check
    // finds the folder moved.
    if (::stat(folder.c_str(), &info) == 0) {
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
    if (linked) {
        for (const LinkPlace& link : links)
            watches_->watchLinkLocked(*this, link);
        // Pointed elsewhere between the caller's look-up and the watches on its links: no event will
        // tell, so the watch ends now.
        struct stat now {};
        if (::stat(named.c_str(), &now) != 0 || !sameDirectory(now, info))
            InotifyWatches::wake(*this, true);
    }
    // Polls only with a positive interval and only for a folder on a network file system.
    if (pollInterval_.count() > 0 && onNetworkFileSystem(folder)) {
        pollEvery_ = pollInterval_;
        nextPoll_ = std::chrono::steady_clock::now() + pollInterval_;
    }
    return added;
}

void InotifyChangeNotification::disarm() {
    std::lock_guard lock(watches_->mutex_);
    watches_->removeLocked(*this);
    pending_ = Pending::Nothing;
}

platform::ChangeWait InotifyChangeNotification::wait(std::optional<std::chrono::milliseconds> timeout) {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(watches_->mutex_);
    // The predicate guards against spurious wake-ups.
    const auto woken = [this] { return stop_ || pending_ != Pending::Nothing; };
    const bool timed = timeout.has_value();
    const Clock::time_point deadline = timed ? Clock::now() + *timeout : Clock::time_point::max();
    for (;;) {
        // Sleeps until the earlier of the next poll and the deadline: with a 5 s poll and a 60 s
        // timeout it wakes after 5 s.
        if (pollEvery_ && nextPoll_ < deadline)
            woken_.wait_until(lock, nextPoll_, woken);
        else if (timed)
            woken_.wait_until(lock, deadline, woken);
        else
            woken_.wait(lock, woken);
        if (woken())
            break;
        // Forgetting the names makes takeChangedNames return nullopt, so the caller compares the
        // whole folder.
        if (pollEvery_ && Clock::now() >= nextPoll_) {
            // Other machines' changes raise no event: compare every file as after lost events.
            nextPoll_ = Clock::now() + *pollEvery_;
            namesKnown_ = false;
            changedNames_.clear();
            return platform::ChangeWait::Changed;
        }
        if (timed && Clock::now() >= deadline)
            return platform::ChangeWait::TimedOut;
    }
    if (stop_)
        return platform::ChangeWait::Stopped;
    // The rest of a burst that is already queued belongs to this wake, not to the next one.
    watches_->drainLocked();
    const Pending pending = pending_;
    pending_ = Pending::Nothing;
    // A folder that went away releases its watch here; the caller must arm again to watch
    // anything.
    if (pending == Pending::Gone) {
        watches_->removeLocked(*this);
        return platform::ChangeWait::Gone;
    }
    return platform::ChangeWait::Changed;
}

// Returns nullopt when the names are unknown since arming, an overflow, a poll or a forget; names
// are collected from this call on. The first take after arm gives nullopt, and the second gives
// the names recorded between the two.
std::optional<std::vector<std::string>> InotifyChangeNotification::takeChangedNames() {
    std::lock_guard lock(watches_->mutex_);
    const bool known = namesKnown_;
    namesKnown_ = true;
    std::vector<std::string> names = changedNames_.take();
    if (!known)
        return std::nullopt;
    return names;
}

void InotifyChangeNotification::forgetChangedNames() {
    std::lock_guard lock(watches_->mutex_);
    namesKnown_ = false;
    changedNames_.clear();
}

// stopRequested_ can be read without the lock, while stop_ is set under it so the predicate of a
// sleeping wait sees it.
void InotifyChangeNotification::stop() {
    stopRequested_.store(true);
    std::lock_guard lock(watches_->mutex_);
    stop_ = true;
    woken_.notify_all();
}

bool InotifyChangeNotification::stopRequested() const {
    return stopRequested_.load();
}

// Returns 0 while nothing is watched, for example after the folder went away.
std::uint64_t InotifyChangeNotification::fileSystem() const {
    std::lock_guard lock(watches_->mutex_);
    return watch_ >= 0 ? device_ : 0;
}

std::optional<std::chrono::milliseconds> InotifyChangeNotification::pollInterval() const {
    std::lock_guard lock(watches_->mutex_);
    return pollEvery_;
}

InotifyChangeNotificationFactory::InotifyChangeNotificationFactory()
    : watches_(InotifyWatches::processWide()) {}

// Every notification it creates shares the factory's one inotify instance.
std::unique_ptr<platform::ChangeNotification> InotifyChangeNotificationFactory::create() {
    return std::make_unique<InotifyChangeNotification>(watches_, pollInterval());
}

} // namespace quorandel::platform_linux
