// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

namespace quorandel::platform {

// A repeating timer whose callback runs on the UI thread.
class Timer {
public:
    Timer() = default;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    virtual ~Timer() = default;

    // A negative interval counts as a very large unsigned one: the timer practically never fires.
    virtual void setInterval(long long milliseconds) = 0;
    virtual long long interval() const = 0;
    // Enabling (again) restarts the countdown from now.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool enabled() const = 0;
    virtual void setCallback(std::function<void()> onTimer) = 0;
};

class TimerFactory {
public:
    TimerFactory() = default;
    TimerFactory(const TimerFactory&) = delete;
    TimerFactory& operator=(const TimerFactory&) = delete;
    virtual ~TimerFactory() = default;

    virtual std::unique_ptr<Timer> createTimer() = 0;
};

} // namespace quorandel::platform
