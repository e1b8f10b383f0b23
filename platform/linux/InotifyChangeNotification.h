#pragma once

#include "platform/ChangeNotification.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <string>
#include <unordered_set>

namespace quorandel::platform_linux {

class InotifyWatches;

// One folder's watch on the program's one inotify instance (see InotifyWatches). A wait sleeps on a
// condition variable: a watcher costs no descriptor of its own, and an idle one never wakes.
class InotifyChangeNotification final : public platform::ChangeNotification {
public:
    // On the program's shared instance.
    InotifyChangeNotification();
    explicit InotifyChangeNotification(std::shared_ptr<InotifyWatches> watches);
    ~InotifyChangeNotification() override;

    platform::Result<void> arm(const std::string& folder) override;
    void disarm() override;
    platform::ChangeWait wait(std::optional<std::chrono::milliseconds> timeout) override;
    std::optional<std::vector<std::string>> takeChangedNames() override;
    void forgetChangedNames() override;
    void stop() override;
    bool stopRequested() const override;

private:
    friend class InotifyWatches;
    enum class Pending { Nothing, Changed, Gone };

    // All of the following are guarded by the instance's mutex.
    std::shared_ptr<InotifyWatches> watches_;
    int watch_ = -1;
    Pending pending_ = Pending::Nothing;
    bool stop_ = false;
    std::condition_variable woken_;
    std::unordered_set<std::string> changedNames_;
    bool namesKnown_ = false;

    std::atomic<bool> stopRequested_{false};
};

class InotifyChangeNotificationFactory final : public platform::ChangeNotificationFactory {
public:
    InotifyChangeNotificationFactory();
    std::unique_ptr<platform::ChangeNotification> create() override;

private:
    std::shared_ptr<InotifyWatches> watches_;
};

} // namespace quorandel::platform_linux
