// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/UiStepQueue.h"

#include "tests/support/WaitFor.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorandel::testing {
namespace {

// The queue both hosts run on, driven from the test's thread as the UI thread; the wake only counts, as
// the pumped fake does nothing more.
class UiStepQueueTest : public ::testing::Test {
protected:
    // Hands a step over from a thread of its own; the result lands in results[index].
    std::jthread handOver(int index, std::function<void()> step) {
        const int before = wakes;
        std::jthread thread([this, index, step = std::move(step)] {
            try {
                results[index] = queue.runAndWait(step) ? "ran" : "released";
            } catch (const std::exception& e) {
                results[index] = std::string("raised ") + e.what();
            }
        });
        // Queued (and the host woken) before the next one, so that the order is known.
        EXPECT_TRUE(waitFor([&] { return wakes > before; }));
        return thread;
    }

    std::atomic<int> wakes{0};
    platform::UiStepQueue queue{[this] { ++wakes; }};
    std::vector<std::string> ran; // touched on the test's thread only
    std::string results[3];
};

TEST_F(UiStepQueueTest, WaitingStepsRunInTheOrderTheyCame) {
    std::vector<std::jthread> threads;
    for (int i = 0; i < 3; ++i)
        threads.push_back(handOver(i, [this, i] { ran.push_back("step " + std::to_string(i)); }));
    EXPECT_TRUE(queue.waitForReady(std::chrono::milliseconds(1)));
    EXPECT_EQ(queue.runPending(), 3);
    threads.clear();
    EXPECT_EQ(ran, (std::vector<std::string>{"step 0", "step 1", "step 2"}));
    EXPECT_EQ(results[0], "ran");
    EXPECT_EQ(results[2], "ran");
}

TEST_F(UiStepQueueTest, ShutdownReleasesTheWaitingUnrunAndRefusesLaterOnes) {
    bool stepRan = false;
    std::jthread waiting = handOver(0, [&] { stepRan = true; });
    queue.shutdown();
    waiting.join();
    EXPECT_EQ(results[0], "released");

    const int before = wakes;
    std::jthread([&] { results[1] = queue.runAndWait([&] { stepRan = true; }) ? "ran" : "released"; }).join();
    EXPECT_EQ(results[1], "released");
    EXPECT_EQ(wakes, before); // refused at once: the host is not woken
    EXPECT_EQ(queue.runPending(), 0);
    EXPECT_FALSE(stepRan);

    // The UI thread itself still runs its own steps.
    EXPECT_TRUE(queue.runAndWait([&] { stepRan = true; }));
    EXPECT_TRUE(stepRan);
}

TEST_F(UiStepQueueTest, AStepsExceptionReachesItsCallerAndTheNextStepsStillRun) {
    std::jthread failing = handOver(0, [] { throw std::runtime_error("step failed"); });
    std::jthread next = handOver(1, [this] { ran.push_back("next"); });
    EXPECT_TRUE(queue.waitForReady(std::chrono::seconds(10)));
    EXPECT_EQ(queue.runPending(), 2);
    failing.join();
    next.join();
    EXPECT_EQ(results[0], "raised step failed");
    EXPECT_EQ(results[1], "ran");
    EXPECT_EQ(ran, std::vector<std::string>{"next"});
}

// Work a step hands to its caller runs on the caller's thread, after the step and before the caller's wait
// returns; where no caller waits for the step, nothing is taken.
TEST_F(UiStepQueueTest, WorkHandedToTheWaitingCallerRunsOnItsThreadBeforeItsWaitReturns) {
    EXPECT_FALSE(platform::UiStepQueue::handToCaller([] {}));
    bool direct = true;
    EXPECT_TRUE(queue.runAndWait([&] { direct = platform::UiStepQueue::handToCaller([] {}); }));
    EXPECT_FALSE(direct) << "a direct step on the UI thread has no caller";

    bool handed = false;
    std::thread::id workThread;
    std::atomic<bool> workRan{false};
    std::atomic<bool> workRanBeforeReturn{false};
    std::atomic<bool> queued{false};
    std::thread::id callerThread;
    std::jthread caller([&] {
        callerThread = std::this_thread::get_id();
        queued = true;
        queue.runAndWait([&] {
            handed = platform::UiStepQueue::handToCaller([&] {
                workThread = std::this_thread::get_id();
                workRan = true;
            });
            ran.push_back("step");
        });
        workRanBeforeReturn = workRan.load();
    });
    ASSERT_TRUE(queue.waitForReady(std::chrono::seconds(10)));
    EXPECT_EQ(queue.runPending(), 1);
    caller.join();
    EXPECT_TRUE(handed);
    EXPECT_TRUE(workRanBeforeReturn);
    EXPECT_EQ(workThread, callerThread);
    EXPECT_EQ(ran, std::vector<std::string>{"step"});
}

} // namespace
} // namespace quorandel::testing
