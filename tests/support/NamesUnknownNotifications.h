// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Backend.h"

#include <memory>

namespace quorandel::testing {

// Real inotify notifications that never know which names changed, as after lost events or a re-armed
// watch: every listing then reads every file's time.
class NamesUnknownNotification final : public platform::ChangeNotification {
public:
    explicit NamesUnknownNotification(std::unique_ptr<platform::ChangeNotification> real)
        : real_(std::move(real)) {}
    platform::Result<void> arm(const std::string& folder) override { return real_->arm(folder); }
    void disarm() override { real_->disarm(); }
    platform::ChangeWait wait(std::optional<std::chrono::milliseconds> timeout) override {
        return real_->wait(timeout);
    }
    std::optional<std::vector<std::string>> takeChangedNames() override { return std::nullopt; }
    void forgetChangedNames() override {}
    void stop() override { real_->stop(); }
    bool stopRequested() const override { return real_->stopRequested(); }

private:
    std::unique_ptr<platform::ChangeNotification> real_;
};

class NamesUnknownNotifications final : public platform::ChangeNotificationFactory {
public:
    std::unique_ptr<platform::ChangeNotification> create() override {
        return std::make_unique<NamesUnknownNotification>(real_->create());
    }

private:
    std::unique_ptr<platform::ChangeNotificationFactory> real_ = platform::makeChangeNotificationFactory();
};

} // namespace quorandel::testing
