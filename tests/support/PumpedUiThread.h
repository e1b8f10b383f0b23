// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UiStepQueue.h"
#include "platform/UiThread.h"

#include <chrono>
#include <functional>

namespace quorandel::testing {

// A UI thread that the test pumps: steps handed over from other threads wait in the real host's step
// queue until the test's own thread calls pump().
class PumpedUiThread final : public platform::UiThread {
public:
    PumpedUiThread() : queue_(nullptr) {}
    ~PumpedUiThread() override { shutdown(); }

    bool runAndWait(const std::function<void()>& step) override { return queue_.runAndWait(step); }

    // Runs every waiting step; returns how many ran.
    int pump() { return queue_.runPending(); }
    // Pumps until condition holds or the deadline passes; returns the condition's last value.
    bool pumpUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Refuses all later hand-overs and releases the ones waiting, as the real host does at exit.
    void shutdown() { queue_.shutdown(); }

private:
    platform::UiStepQueue queue_;
};

} // namespace quorandel::testing
