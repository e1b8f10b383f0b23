// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/EventLoop.h"

#include <algorithm>
#include <limits>

namespace quorandel {

class EventLoop::LoopTimer final : public platform::Timer {
public:
    // A timer is in the loop's list exactly while it exists, so fireDueTimers never reaches a
    // destroyed one; the loop must outlive its timers.
    explicit LoopTimer(EventLoop& loop) : loop_(loop) { loop_.timers_.push_back(this); }
    ~LoopTimer() override { std::erase(loop_.timers_, this); }

    void setInterval(long long milliseconds) override {
        interval_ = milliseconds;
        // A new interval on a running timer counts in full from now.
        if (enabled_)
            restart();
    }
    long long interval() const override { return interval_; }
    void setEnabled(bool enabled) override {
        enabled_ = enabled;
        // Enabling restarts the count even when already enabled; disabling keeps due_, which is
        // ignored while off.
        if (enabled_)
            restart();
    }
    bool enabled() const override { return enabled_; }
    void setCallback(std::function<void()> onTimer) override { onTimer_ = std::move(onTimer); }

    Clock::time_point due() const { return due_; }
    void fire() {
        // Restarted before the callback, so the timer repeats one interval after it fired unless
        // the callback disables or changes it.
        restart();
        if (onTimer_)
            onTimer_();
    }

private:
    void restart() {
        // A negative interval is a very large unsigned one.
        const auto span = interval_ < 0 ? std::chrono::milliseconds(std::numeric_limits<std::uint32_t>::max())
                                        : std::chrono::milliseconds(interval_);
        due_ = Clock::now() + span;
    }

    EventLoop& loop_;
    long long interval_ = 0;
    bool enabled_ = false;
    Clock::time_point due_{};
    std::function<void()> onTimer_;
};

// Every hand-over queued in steps_ wakes the loop so it is run in the next round.
EventLoop::EventLoop() : steps_([this] { wake(); }) {}

EventLoop::~EventLoop() {
    // Releases hand-over threads that still wait, unrun, so none stays blocked on a loop that is
    // gone.
    steps_.shutdown();
}

void EventLoop::wake() {
    const std::lock_guard lock(mutex_);
    wakeRequested_ = true;
    woken_.notify_all();
}

void EventLoop::quit(int exitCode) {
    const std::lock_guard lock(mutex_);
    // Only the first quit's exit code counts; later calls keep it.
    if (!quit_)
        exitCode_ = exitCode;
    quit_ = true;
    woken_.notify_all();
}

void EventLoop::post(std::function<void()> step) {
    const std::lock_guard lock(mutex_);
    posted_.push_back(std::move(step));
    woken_.notify_all();
}

std::unique_ptr<platform::Timer> EventLoop::createTimer() {
    return std::make_unique<LoopTimer>(*this);
}

EventLoop::Clock::time_point EventLoop::fireDueTimers() {
    // A callback may enable, disable or destroy timers: each round starts over from the list.
    for (;;) {
        const auto now = Clock::now();
        LoopTimer* due = nullptr;
        for (LoopTimer* timer : timers_)
            if (timer->enabled() && timer->due() <= now && (due == nullptr || timer->due() < due->due()))
                due = timer;
        if (due == nullptr)
            break;
        // One timer per call: returning the current time makes the wait in run() end at once, so
        // posted steps and hand-overs run before the next due timer fires.
        due->fire();
        // Steps and posts that a callback caused run before the next timer.
        return Clock::now();
    }
    // max() means no timer is enabled: run() then waits without a time limit.
    auto next = Clock::time_point::max();
    for (LoopTimer* timer : timers_)
        if (timer->enabled())
            next = std::min(next, timer->due());
    return next;
}

int EventLoop::run() {
    for (;;) {
        std::deque<std::function<void()>> posted;
        {
            const std::lock_guard lock(mutex_);
            // quit is seen only at the top of a round, after the step being run has ended.
            if (quit_)
                return exitCode_;
            // All posted steps are taken under the lock and run outside it, so a step may post
            // again; those run in the next round. Clearing wakeRequested_ here keeps a later wake
            // from being lost.
            posted.swap(posted_);
            wakeRequested_ = false;
        }
        for (auto& step : posted)
            step();
        steps_.runPending();
        const auto next = fireDueTimers();
        std::unique_lock lock(mutex_);
        const auto ready = [this] { return quit_ || wakeRequested_ || !posted_.empty(); };
        // The predicate makes a spurious wake-up no reason to leave and catches work that arrived
        // between unlocking above and waiting here.
        if (next == Clock::time_point::max())
            woken_.wait(lock, ready);
        else
            woken_.wait_until(lock, next, ready);
    }
}

} // namespace quorandel
