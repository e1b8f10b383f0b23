#include "tests/support/PumpedUiThread.h"

#include <exception>

namespace quorandel::testing {

struct PumpedUiThread::Pending {
    const std::function<void()>* step = nullptr;
    bool done = false;
    bool ran = false;
    std::exception_ptr error;
};

PumpedUiThread::PumpedUiThread() : owner_(std::this_thread::get_id()) {}

PumpedUiThread::~PumpedUiThread() { shutdown(); }

bool PumpedUiThread::runAndWait(const std::function<void()>& step) {
    if (std::this_thread::get_id() == owner_) {
        step();
        return true;
    }
    Pending pending;
    pending.step = &step;
    std::unique_lock lock(mutex_);
    if (shutDown_)
        return false;
    queue_.push_back(&pending);
    changed_.notify_all();
    changed_.wait(lock, [&] { return pending.done; });
    if (pending.error)
        std::rethrow_exception(pending.error);
    return pending.ran;
}

int PumpedUiThread::pump() {
    int count = 0;
    for (;;) {
        Pending* pending = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty())
                return count;
            pending = queue_.front();
            queue_.pop_front();
        }
        try {
            (*pending->step)();
        } catch (...) {
            pending->error = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        pending->ran = true;
        pending->done = true;
        changed_.notify_all();
        ++count;
    }
}

bool PumpedUiThread::pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        pump();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(5), [&] { return !queue_.empty(); });
    }
}

void PumpedUiThread::shutdown() {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    for (Pending* pending : queue_)
        pending->done = true;
    queue_.clear();
    changed_.notify_all();
}

} // namespace quorandel::testing
