// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Timer.h"

#include <vector>

namespace quorandel::testing {

// A timer that fires only when the test says so.
class FakeTimer final : public platform::Timer {
public:
    void setInterval(long long milliseconds) override { interval_ = milliseconds; }
    long long interval() const override { return interval_; }
    void setEnabled(bool enabled) override {
        enabled_ = enabled;
        if (enabled)
            ++starts;
    }
    bool enabled() const override { return enabled_; }
    void setCallback(std::function<void()> onTimer) override { onTimer_ = std::move(onTimer); }

    // Fires as the real timer would once its interval has passed; false when it is not running.
    bool fire() {
        if (!enabled_ || !onTimer_)
            return false;
        onTimer_();
        return true;
    }

    int starts = 0; // how often a countdown was (re)started

private:
    long long interval_ = 0;
    bool enabled_ = false;
    std::function<void()> onTimer_;
};

class FakeTimerFactory final : public platform::TimerFactory {
public:
    std::unique_ptr<platform::Timer> createTimer() override {
        auto timer = std::make_unique<FakeTimer>();
        created.push_back(timer.get());
        return timer;
    }
    std::vector<FakeTimer*> created; // in creation order; owned by their users
};

} // namespace quorandel::testing
