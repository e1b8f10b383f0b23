// SPDX-License-Identifier: GPL-3.0-or-later
// The program's lanes on real threads, with a notifier-like thread that hands changes over to the test's
// thread as the UI thread.
#include "pipeline/ThreadDispatchExecutor.h"

#include "platform/UiStepQueue.h"
#include "tests/support/WaitFor.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorandel::testing {
namespace {

class ThreadDispatchExecutorTest : public ::testing::Test {
protected:
    // Runs step on the test's thread as a hand-over from a thread of its own, and returns that thread's id
    // once its wait has returned.
    std::thread::id handOver(const std::function<void()>& step) {
        std::thread::id caller;
        std::jthread thread([&] {
            caller = std::this_thread::get_id();
            steps.runAndWait(step);
        });
        EXPECT_TRUE(steps.waitForReady(std::chrono::seconds(10)));
        EXPECT_EQ(steps.runPending(), 1);
        thread.join();
        return caller;
    }

    void record(const std::string& what) {
        std::lock_guard lock(mutex);
        events.push_back(what);
    }

    platform::UiStepQueue steps{nullptr};
    ThreadDispatchExecutor executor{{}, &platform::UiStepQueue::handToCaller};
    std::mutex mutex;
    std::vector<std::string> events;
};

// A job given to an idle lane inside a hand-over runs on the thread that handed over, once its step has
// ended; a job given meanwhile runs on the lane's own thread, after it, never beside it.
TEST_F(ThreadDispatchExecutorTest, AJobGivenInAHandOverRunsOnTheCallerAndTheNextOneAfterIt) {
    const auto lane = executor.createLane();
    std::thread::id firstRanOn, secondRanOn;
    std::atomic<bool> firstRunning{false};
    const std::thread::id caller = handOver([&] {
        lane->run([&] {
            firstRunning = true;
            firstRanOn = std::this_thread::get_id();
            record("first");
            // Long enough for a lane thread that ignored the borrow to start the second job meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            firstRunning = false;
        });
        lane->run([&] {
            secondRanOn = std::this_thread::get_id();
            record(firstRunning ? "second beside the first" : "second");
        });
    });
    lane->finish();
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(firstRanOn, caller);
    EXPECT_NE(secondRanOn, caller);
    EXPECT_NE(secondRanOn, std::this_thread::get_id());
}

// A lane that is finished or let go inside the very step that gave it the job cannot wait for the caller,
// which waits for that step: its own thread runs the job, and the caller, coming later, runs nothing.
TEST_F(ThreadDispatchExecutorTest, ALaneFinishedOrLetGoInTheSameStepRunsTheJobItselfOnce) {
    for (const bool letGo : {false, true}) {
        auto lane = executor.createLane();
        std::atomic<int> runs{0};
        std::thread::id ranOn;
        const std::thread::id caller = handOver([&] {
            lane->run([&] {
                ranOn = std::this_thread::get_id();
                ++runs;
            });
            if (letGo)
                lane.reset();
            else
                lane->finish();
            EXPECT_EQ(runs, 1) << (letGo ? "let go" : "finished");
        });
        EXPECT_EQ(runs, 1) << (letGo ? "let go" : "finished");
        EXPECT_NE(ranOn, caller);
    }
}

// Outside a hand-over the lane's thread runs the job: the UI thread never does.
TEST_F(ThreadDispatchExecutorTest, AJobGivenOutsideAHandOverRunsOnTheLanesThread) {
    const auto lane = executor.createLane();
    std::thread::id ranOn;
    lane->run([&] { ranOn = std::this_thread::get_id(); });
    lane->finish();
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

} // namespace
} // namespace quorandel::testing
