// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Timer.h"

#include <QTimer>

namespace quorandel {

// Keeps the interval and enabled state itself and pushes both into the QTimer through apply, so
// interval() returns what was set even when the QTimer stays stopped.
class QtTimer final : public platform::Timer {
public:
    QtTimer();

    void setInterval(long long milliseconds) override;
    long long interval() const override { return interval_; }
    void setEnabled(bool enabled) override;
    bool enabled() const override { return enabled_; }
    void setCallback(std::function<void()> onTimer) override { onTimer_ = std::move(onTimer); }

private:
    void apply();

    QTimer timer_;
    long long interval_ = 0;
    bool enabled_ = false;
    // Empty until setCallback is called; a timeout with no callback does nothing.
    std::function<void()> onTimer_;
};

class QtTimerFactory final : public platform::TimerFactory {
public:
    std::unique_ptr<platform::Timer> createTimer() override { return std::make_unique<QtTimer>(); }
};

} // namespace quorandel
