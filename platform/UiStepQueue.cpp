// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UiStepQueue.h"

#include <exception>
#include <utility>
#include <vector>

namespace quorandel::platform {

// Lives on the stack of the thread that waits for it: the queue lets go of it before it is marked
// done, and the waiter returns only once it is done. done is written last.
struct UiStepQueue::Waiting {
    const std::function<void()>* step = nullptr;
    bool ran = false;
    std::exception_ptr error;
    std::vector<std::function<void()>> afterwards;
    std::atomic<bool> done{false};
};

namespace {

// The step the UI thread runs now for a waiting caller, if any.
thread_local std::vector<std::function<void()>>* handedToCaller = nullptr;

} // namespace

UiStepQueue::UiStepQueue(std::function<void()> wake)
    : wake_(std::move(wake)), uiThread_(std::this_thread::get_id()) {}

UiStepQueue::~UiStepQueue() {
    shutdown();
}

bool UiStepQueue::runAndWait(const std::function<void()>& step) {
    if (std::this_thread::get_id() == uiThread_) {
        step();
        return true;
    }
    Waiting waiting;
    waiting.step = &step;
    bool alone = false;
    {
        std::lock_guard lock(mutex_);
        if (shutDown_)
            return false;
        queue_.push_back(&waiting);
        alone = queue_.size() == 1;
        changed_.notify_all();
    }
    // Outside the lock: a UI thread that wakes at once finds the queue free. The host is still there:
    // it lets the queue go only after the threads that hand over have ended.
    if (wake_)
        wake_();
    // Only the first in line watches: callers behind it would take the processor from the UI thread.
    const auto sleepAfter = std::chrono::steady_clock::now() + kWatchBeforeSleep;
    while (alone && !waiting.done.load(std::memory_order_acquire) &&
           std::chrono::steady_clock::now() < sleepAfter)
        std::this_thread::yield();
    if (!waiting.done.load(std::memory_order_acquire)) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting.done.load(std::memory_order_relaxed); });
    }
    for (auto& work : waiting.afterwards) {
        try {
            work();
        } catch (...) {
            // Handed work reports its own failures; the caller learns the step's own outcome below.
        }
    }
    if (waiting.error)
        std::rethrow_exception(waiting.error);
    return waiting.ran;
}

bool UiStepQueue::handToCaller(std::function<void()> work) {
    if (handedToCaller == nullptr)
        return false;
    handedToCaller->push_back(std::move(work));
    return true;
}

int UiStepQueue::runPending() {
    int count = 0;
    for (;;) {
        Waiting* waiting = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (!ready())
                return count;
            waiting = queue_.front();
            queue_.pop_front();
        }
        auto* const outer = std::exchange(handedToCaller, &waiting->afterwards);
        try {
            (*waiting->step)();
        } catch (...) {
            waiting->error = std::current_exception();
        }
        handedToCaller = outer;
        std::lock_guard lock(mutex_);
        waiting->ran = true;
        waiting->done.store(true, std::memory_order_release);
        changed_.notify_all();
        ++count;
    }
}

bool UiStepQueue::waitForReady(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return ready(); });
}

void UiStepQueue::shutdown() {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    for (Waiting* waiting : queue_)
        waiting->done.store(true, std::memory_order_release);
    queue_.clear();
    changed_.notify_all();
}

} // namespace quorandel::platform
