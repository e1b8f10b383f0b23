#include "pipeline/ThreadDispatchExecutor.h"

#include <condition_variable>
#include <thread>
#include <utility>

namespace quorandel {

class ThreadDispatchExecutor::ThreadLane final : public Lane {
public:
    ThreadLane() : thread_([this] { loop(); }) {}
    ~ThreadLane() override {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void run(std::function<void()> job) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        changed_.notify_all();
    }

    void finish() override {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return jobs_.empty() && !running_; });
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = true;
            lock.unlock();
            try {
                job();
            } catch (...) {
                // A job reports its own errors; one that escapes must not end the lane.
            }
            lock.lock();
            running_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool ending_ = false;
    std::thread thread_; // last: it starts once everything it uses exists
};

std::unique_ptr<DispatchExecutor::Lane> ThreadDispatchExecutor::createLane() {
    return std::make_unique<ThreadLane>();
}

void ThreadDispatchExecutor::post(std::function<void()> step) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(step));
        wake = !std::exchange(woken_, true);
    }
    if (wake && wake_)
        wake_();
}

void ThreadDispatchExecutor::runPosted() {
    for (;;) {
        std::deque<std::function<void()>> steps;
        {
            std::lock_guard lock(mutex_);
            steps.swap(posted_);
            woken_ = false;
            if (steps.empty())
                return;
        }
        for (auto& step : steps) {
            try {
                step();
            } catch (...) {
                // One step that fails must not drop the steps after it.
            }
        }
    }
}

} // namespace quorandel
