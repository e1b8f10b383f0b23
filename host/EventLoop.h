// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Timer.h"
#include "platform/UiStepQueue.h"
#include "platform/UiThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace quorandel {

// The UI thread of a program without a toolkit: runs posted steps, timers and the hand-overs of the
// notifier threads, in one thread, until told to quit. It sleeps until the next timer is due or work
// arrives, so an idle program makes no wake-ups.
class EventLoop final : public platform::TimerFactory, public platform::UiThread {
public:
    // Made on the thread that will run it.
    EventLoop();
    ~EventLoop() override;
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Runs until quit(); returns its exit code.
    int run();
    // Any thread: run() returns after the step it is running.
    void quit(int exitCode = 0);
    // Any thread: step runs on the loop's thread later, in the order posted.
    void post(std::function<void()> step);

    std::unique_ptr<platform::Timer> createTimer() override;
    bool runAndWait(const std::function<void()>& step) override { return steps_.runAndWait(step); }
    // Refuses every later hand-over and releases the waiting ones unrun.
    void shutdown() { steps_.shutdown(); }

private:
    class LoopTimer;
    using Clock = std::chrono::steady_clock;

    void wake();
    // Fires the timers that are due; returns when the next one is.
    Clock::time_point fireDueTimers();

    std::mutex mutex_;
    std::condition_variable woken_;
    bool wakeRequested_ = false;
    bool quit_ = false;
    int exitCode_ = 0;
    std::deque<std::function<void()>> posted_;
    std::vector<LoopTimer*> timers_; // loop thread only
    platform::UiStepQueue steps_;
};

} // namespace quorandel
