#include "platform/linux/InotifyChangeNotification.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace quorandel::platform_linux {
namespace {

constexpr std::uint32_t kCounted =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

void closeIfOpen(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

InotifyChangeNotification::InotifyChangeNotification() {
    stopEvent_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stopEvent_ < 0)
        throw std::runtime_error(std::string("cannot create a stop event: ") + std::strerror(errno));
}

InotifyChangeNotification::~InotifyChangeNotification() {
    closeIfOpen(inotify_);
    closeIfOpen(stopEvent_);
}

bool InotifyChangeNotification::arm(const std::string& folder) {
    // A fresh descriptor per watch: nothing the previous watch queued (its IN_IGNORED above all) can be
    // mistaken for news about this one.
    disarm();
    // Whatever happened while nothing watched is unknown.
    forgetChangedNames();
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0) {
        armError_ = errno == EMFILE ? "this user has too many folder watchers; raise the limit "
                                      "fs.inotify.max_user_instances"
                                    : std::strerror(errno);
        return false;
    }
    if (::inotify_add_watch(inotify_, folder.c_str(), kCounted | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) <
        0) {
        armError_ = errno == ENOSPC ? "this user watches too many folders; raise the limit "
                                      "fs.inotify.max_user_watches"
                                    : std::strerror(errno);
        closeIfOpen(inotify_);
        return false;
    }
    armError_.clear();
    return true;
}

void InotifyChangeNotification::disarm() {
    closeIfOpen(inotify_);
}

InotifyChangeNotification::Drained InotifyChangeNotification::drain() {
    alignas(inotify_event) char buffer[16384];
    Drained result = Drained::Nothing;
    for (;;) {
        const ssize_t got = ::read(inotify_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return result;
        for (ssize_t at = 0; at < got;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                if (result == Drained::Nothing)
                    result = Drained::Changed;
                forgetChangedNames();
            } else if (event.mask & kFolderGone) {
                result = Drained::Gone;
            } else if ((event.mask & kCounted) && !(event.mask & IN_ISDIR) && event.len > 0) {
                if (result == Drained::Nothing)
                    result = Drained::Changed;
                std::lock_guard lock(namesMutex_);
                if (namesKnown_)
                    changedNames_.emplace(buffer + at - event.len);
            }
        }
    }
}

platform::ChangeWait InotifyChangeNotification::wait(std::optional<std::chrono::milliseconds> timeout) {
    using clock = std::chrono::steady_clock;
    const auto deadline = timeout ? std::optional(clock::now() + *timeout) : std::nullopt;
    for (;;) {
        pollfd fds[2] = {{stopEvent_, POLLIN, 0}, {inotify_, POLLIN, 0}};
        int waitMs = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock::now()).count();
            waitMs = left > 0 ? static_cast<int>(left) : 0;
        }
        const int ready = ::poll(fds, inotify_ >= 0 ? 2 : 1, waitMs);
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error(std::string("cannot wait for a change: ") + std::strerror(errno));
        if (ready < 0)
            continue;
        // The stop event is left signalled so that every later wait ends at once as well.
        if (fds[0].revents != 0 || stopRequested_.load())
            return platform::ChangeWait::Stopped;
        if (ready == 0)
            return platform::ChangeWait::TimedOut;
        if (inotify_ >= 0 && fds[1].revents != 0) {
            switch (drain()) {
            case Drained::Gone:
                disarm();
                return platform::ChangeWait::Gone;
            case Drained::Changed:
                return platform::ChangeWait::Changed;
            case Drained::Nothing:
                break;
            }
        }
    }
}

std::optional<std::vector<std::string>> InotifyChangeNotification::takeChangedNames() {
    std::lock_guard lock(namesMutex_);
    const bool known = namesKnown_;
    namesKnown_ = true;
    std::vector<std::string> names(changedNames_.begin(), changedNames_.end());
    changedNames_.clear();
    if (!known)
        return std::nullopt;
    return names;
}

void InotifyChangeNotification::forgetChangedNames() {
    std::lock_guard lock(namesMutex_);
    namesKnown_ = false;
    changedNames_.clear();
}

void InotifyChangeNotification::stop() {
    stopRequested_.store(true);
    const std::uint64_t one = 1;
    while (::write(stopEvent_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool InotifyChangeNotification::stopRequested() const {
    return stopRequested_.load();
}

std::unique_ptr<platform::ChangeNotification> InotifyChangeNotificationFactory::create() {
    return std::make_unique<InotifyChangeNotification>();
}

} // namespace quorandel::platform_linux
