// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ChangeNotification.h"
#include "platform/ChangedNames.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorandel::platform_linux {

class InotifyWatches;

// One folder's watch on the program's one inotify instance (see InotifyWatches). A wait sleeps on a
// condition variable: a watcher costs no descriptor of its own, and an idle one never wakes.
class InotifyChangeNotification final : public platform::ChangeNotification {
public:
    // On the program's shared instance.
    InotifyChangeNotification();
    // pollInterval: how often a folder on a network file system is compared as a whole; zero: never.
    explicit InotifyChangeNotification(std::shared_ptr<InotifyWatches> watches,
                                       std::chrono::milliseconds pollInterval = {});
    ~InotifyChangeNotification() override;

    platform::Result<void> arm(const std::string& folder) override;
    // Also watches the folders that hold the symbolic links named goes through: a link pointed
    // elsewhere (replaced, renamed or removed) ends the watch as a folder that went away does.
    platform::Result<void> armThrough(const std::string& folder, const std::string& named) override;
    void disarm() override;
    platform::ChangeWait wait(std::optional<std::chrono::milliseconds> timeout) override;
    std::optional<std::vector<std::string>> takeChangedNames() override;
    void forgetChangedNames() override;
    void stop() override;
    bool stopRequested() const override;
    std::uint64_t fileSystem() const override;
    std::optional<std::chrono::milliseconds> pollInterval() const override;

private:
    friend class InotifyWatches;
    enum class Pending { Nothing, Changed, Gone };

    // All of the following are guarded by the instance's mutex.
    std::shared_ptr<InotifyWatches> watches_;
    int watch_ = -1;
    Pending pending_ = Pending::Nothing;
    bool stop_ = false;
    std::condition_variable woken_;
    platform::ChangedNames changedNames_;
    bool namesKnown_ = false;
    // What the watch was placed on: a mount over the folder or under it changes them, and so does a
    // link on the way from named_ pointed elsewhere.
    std::string folder_;
    std::string named_;
    // The watches on the folders holding those links.
    std::vector<int> linkWatches_;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    // Set while the armed folder is compared as a whole now and then.
    std::optional<std::chrono::milliseconds> pollEvery_;
    std::chrono::steady_clock::time_point nextPoll_;
    const std::chrono::milliseconds pollInterval_;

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
