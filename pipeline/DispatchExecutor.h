// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

namespace quorandel {

// Where the dispatches run, and how what they report gets back to the UI thread. The program runs each
// watcher's dispatches on a thread of their own; the tests run them inline, so fake timers still drive
// them step by step.
class DispatchExecutor {
public:
    // Runs the jobs handed to it one after another, in the order they came, on one thread.
    class Lane {
    public:
        Lane() = default;
        Lane(const Lane&) = delete;
        Lane& operator=(const Lane&) = delete;
        // Runs the jobs still queued, then lets its thread go.
        virtual ~Lane() = default;
        // Any thread; never waits for the job.
        virtual void run(std::function<void()> job) = 0;
        // Returns once every job handed over before has ended.
        virtual void finish() = 0;
    };

    DispatchExecutor() = default;
    DispatchExecutor(const DispatchExecutor&) = delete;
    DispatchExecutor& operator=(const DispatchExecutor&) = delete;
    virtual ~DispatchExecutor() = default;

    virtual std::unique_ptr<Lane> createLane() = 0;
    // Any thread: step runs on the UI thread later, after every step posted before it.
    virtual void post(std::function<void()> step) = 0;
    // UI thread: runs the steps posted so far, for a stop that no event loop serves any more.
    virtual void runPosted() = 0;
};

} // namespace quorandel
