#pragma once

#include "platform/UiThread.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorandel::testing {

// A UI thread that the test pumps: steps handed over from other threads wait in a queue until the
// test's own thread calls pump().
class PumpedUiThread final : public platform::UiThread {
public:
    PumpedUiThread();
    ~PumpedUiThread() override;

    bool runAndWait(const std::function<void()>& step) override;

    // Runs every waiting step; returns how many ran.
    int pump();
    // Pumps until condition holds or the deadline passes; returns the condition's last value.
    bool pumpUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Refuses all later hand-overs and releases the ones waiting, as the real host does at exit.
    void shutdown();

private:
    struct Pending;
    std::thread::id owner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Pending*> queue_;
    bool shutDown_ = false;
};

} // namespace quorandel::testing
