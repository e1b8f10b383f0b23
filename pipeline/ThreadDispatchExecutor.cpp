// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/ThreadDispatchExecutor.h"

#include <condition_variable>
#include <thread>
#include <utility>

namespace quorandel {

// The jobs run one at a time: on the lane's thread, or on a caller that borrowed the lane for the job at
// its front. The state is shared with that caller, which may come after the lane is gone.
class ThreadDispatchExecutor::ThreadLane final : public Lane {
public:
    explicit ThreadLane(HandToCaller handToCaller)
        : handToCaller_(handToCaller), state_(std::make_shared<State>()),
          thread_([state = state_] { state->loop(); }) {}

    ~ThreadLane() override {
        {
            std::lock_guard lock(state_->mutex);
            state_->ending = true;
            // The lane's thread runs what is left; a borrower that comes later finds nothing.
            state_->borrowed = false;
        }
        state_->changed.notify_all();
        thread_.join();
    }

    void run(std::function<void()> job) override {
        std::unique_lock lock(state_->mutex);
        state_->jobs.push_back(std::move(job));
        if (handToCaller_ && !state_->busy() && state_->jobs.size() == 1 &&
            handToCaller_([state = state_] { state->runBorrowed(); })) {
            state_->borrowed = true;
            return;
        }
        lock.unlock();
        state_->changed.notify_all();
    }

    void finish() override {
        std::unique_lock lock(state_->mutex);
        // Not left to a borrower: this may be the step it waits for.
        if (std::exchange(state_->borrowed, false))
            state_->changed.notify_all();
        state_->changed.wait(lock, [this] { return state_->jobs.empty() && !state_->running; });
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::function<void()>> jobs;
        bool running = false;
        // A caller will run the front job when its step ends.
        bool borrowed = false;
        bool ending = false;

        bool busy() const { return running || borrowed; }

        void runFront(std::unique_lock<std::mutex>& lock) {
            std::function<void()> job = std::move(jobs.front());
            jobs.pop_front();
            running = true;
            lock.unlock();
            try {
                job();
            } catch (...) {
                // A job reports its own errors; one that escapes must not end the lane.
            }
            job = nullptr;
            lock.lock();
            running = false;
            changed.notify_all();
        }

        void loop() {
            std::unique_lock lock(mutex);
            for (;;) {
                changed.wait(lock, [this] { return !busy() && (ending || !jobs.empty()); });
                if (jobs.empty())
                    return;
                runFront(lock);
            }
        }

        // The borrower's one job; what came behind it is the lane thread's, woken by runFront.
        void runBorrowed() {
            std::unique_lock lock(mutex);
            if (!std::exchange(borrowed, false) || running || jobs.empty())
                return;
            runFront(lock);
        }
    };

    const HandToCaller handToCaller_;
    std::shared_ptr<State> state_;
    std::thread thread_; // last: it starts once everything it uses exists
};

std::unique_ptr<DispatchExecutor::Lane> ThreadDispatchExecutor::createLane() {
    return std::make_unique<ThreadLane>(handToCaller_);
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
