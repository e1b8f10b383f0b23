// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorandel::platform {

// The hand-over protocol of the UiThread port, kept apart from any event loop: a host owns one, wakes
// its loop when told to and runs the waiting steps there; the fake of the tests pumps it instead.
// Steps run in the order they were handed over. After shutdown every later hand-over is refused at once
// and the waiting ones are released unrun.
class UiStepQueue {
public:
    // How long a caller watches for its step to end before it goes to sleep: a short step ends within
    // it, and the caller goes on without having to be woken.
    static constexpr std::chrono::microseconds kWatchBeforeSleep{300};

    // Made on the UI thread. wake (none: the owner polls with waitForReady) is called, under the queue's
    // lock, whenever steps may have become ready; it must only arrange for runPending() to be called soon
    // on the UI thread, never call into the queue itself.
    explicit UiStepQueue(std::function<void()> wake);
    UiStepQueue(const UiStepQueue&) = delete;
    UiStepQueue& operator=(const UiStepQueue&) = delete;
    // Shuts down. Nobody may be waiting any more: the host shuts down and joins the threads that hand
    // over before it lets the queue go.
    ~UiStepQueue();

    // UiThread::runAndWait: on the UI thread the step runs directly; from any other thread it waits in
    // the queue, and the caller blocks until it ran (true, or its exception rethrown) or was released
    // unrun by shutdown (false). Work that the step handed to the caller runs before it returns.
    bool runAndWait(const std::function<void()>& step);

    // Inside a step that another thread handed over and waits for: work runs on that thread, after the
    // step and before its runAndWait returns, so that work the step starts needs no thread of its own
    // woken. False (work dropped) anywhere else.
    static bool handToCaller(std::function<void()> work);

    // UI thread: runs the waiting steps until none is left or it is shut down;
    // returns how many ran.
    int runPending();
    // Waits up to timeout for a step that runPending() would run; true when there is one.
    bool waitForReady(std::chrono::milliseconds timeout);

    void shutdown();

private:
    struct Waiting;
    bool ready() const { return !shutDown_ && !queue_.empty(); }

    const std::function<void()> wake_;
    const std::thread::id uiThread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Waiting*> queue_;
    bool shutDown_ = false;
};

} // namespace quorandel::platform
