#include "platform/linux/InotifyChangeNotification.h"

#include "platform/linux/InotifyWatches.h"

#include <mutex>

namespace quorandel::platform_linux {

InotifyChangeNotification::InotifyChangeNotification()
    : InotifyChangeNotification(InotifyWatches::processWide()) {}

InotifyChangeNotification::InotifyChangeNotification(std::shared_ptr<InotifyWatches> watches)
    : watches_(std::move(watches)) {}

InotifyChangeNotification::~InotifyChangeNotification() {
    std::lock_guard lock(watches_->mutex_);
    watches_->removeLocked(*this);
}

platform::Result<void> InotifyChangeNotification::arm(const std::string& folder) {
    std::lock_guard lock(watches_->mutex_);
    watches_->removeLocked(*this);
    // Whatever happened while nothing watched is unknown, and nothing queued before is news any more.
    pending_ = Pending::Nothing;
    namesKnown_ = false;
    changedNames_.clear();
    return watches_->addLocked(*this, folder);
}

void InotifyChangeNotification::disarm() {
    std::lock_guard lock(watches_->mutex_);
    watches_->removeLocked(*this);
    pending_ = Pending::Nothing;
}

platform::ChangeWait InotifyChangeNotification::wait(std::optional<std::chrono::milliseconds> timeout) {
    std::unique_lock lock(watches_->mutex_);
    const auto woken = [this] { return stop_ || pending_ != Pending::Nothing; };
    if (timeout)
        woken_.wait_for(lock, *timeout, woken);
    else
        woken_.wait(lock, woken);
    if (stop_)
        return platform::ChangeWait::Stopped;
    if (pending_ == Pending::Nothing)
        return platform::ChangeWait::TimedOut;
    // The rest of a burst that is already queued belongs to this wake, not to the next one.
    watches_->drainLocked();
    const Pending pending = pending_;
    pending_ = Pending::Nothing;
    if (pending == Pending::Gone) {
        watches_->removeLocked(*this);
        return platform::ChangeWait::Gone;
    }
    return platform::ChangeWait::Changed;
}

std::optional<std::vector<std::string>> InotifyChangeNotification::takeChangedNames() {
    std::lock_guard lock(watches_->mutex_);
    const bool known = namesKnown_;
    namesKnown_ = true;
    std::vector<std::string> names(changedNames_.begin(), changedNames_.end());
    changedNames_.clear();
    if (!known)
        return std::nullopt;
    return names;
}

void InotifyChangeNotification::forgetChangedNames() {
    std::lock_guard lock(watches_->mutex_);
    namesKnown_ = false;
    changedNames_.clear();
}

void InotifyChangeNotification::stop() {
    stopRequested_.store(true);
    std::lock_guard lock(watches_->mutex_);
    stop_ = true;
    woken_.notify_all();
}

bool InotifyChangeNotification::stopRequested() const {
    return stopRequested_.load();
}

InotifyChangeNotificationFactory::InotifyChangeNotificationFactory()
    : watches_(InotifyWatches::processWide()) {}

std::unique_ptr<platform::ChangeNotification> InotifyChangeNotificationFactory::create() {
    return std::make_unique<InotifyChangeNotification>(watches_);
}

} // namespace quorandel::platform_linux
