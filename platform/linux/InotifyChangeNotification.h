#pragma once

#include "platform/ChangeNotification.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_set>

namespace quorandel::platform_linux {

// inotify for the folder, an eventfd for the stop request, both waited on with poll().
class InotifyChangeNotification final : public platform::ChangeNotification {
public:
    InotifyChangeNotification();
    ~InotifyChangeNotification() override;

    bool arm(const std::string& folder) override;
    void disarm() override;
    std::string armError() const override { return armError_; }
    platform::ChangeWait wait(std::optional<std::chrono::milliseconds> timeout) override;
    std::optional<std::vector<std::string>> takeChangedNames() override;
    void forgetChangedNames() override;
    void stop() override;
    bool stopRequested() const override;

private:
    enum class Drained { Nothing, Changed, Gone };
    Drained drain();

    std::mutex namesMutex_;
    std::unordered_set<std::string> changedNames_;
    bool namesKnown_ = false;
    std::string armError_;
    int inotify_ = -1;
    int stopEvent_ = -1;
    std::atomic<bool> stopRequested_{false};
};

class InotifyChangeNotificationFactory final : public platform::ChangeNotificationFactory {
public:
    std::unique_ptr<platform::ChangeNotification> create() override;
};

} // namespace quorandel::platform_linux
