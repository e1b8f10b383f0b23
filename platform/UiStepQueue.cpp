#include "platform/UiStepQueue.h"

#include <exception>

namespace quorandel::platform {

// Lives on the stack of the thread that waits for it: the queue lets go of it before it is marked
// done, and the waiter returns only once it is done.
struct UiStepQueue::Waiting {
    const std::function<void()>* step = nullptr;
    bool done = false;
    bool ran = false;
    std::exception_ptr error;
};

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
    std::unique_lock lock(mutex_);
    if (shutDown_)
        return false;
    queue_.push_back(&waiting);
    changed_.notify_all();
    // Under the lock, so that the host cannot be shut down and gone between the push and the wake.
    if (wake_)
        wake_();
    changed_.wait(lock, [&] { return waiting.done; });
    if (waiting.error)
        std::rethrow_exception(waiting.error);
    return waiting.ran;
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
        try {
            (*waiting->step)();
        } catch (...) {
            waiting->error = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        waiting->ran = true;
        waiting->done = true;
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
        waiting->done = true;
    queue_.clear();
    changed_.notify_all();
}

} // namespace quorandel::platform
