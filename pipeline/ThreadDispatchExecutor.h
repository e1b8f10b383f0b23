#pragma once

#include "pipeline/DispatchExecutor.h"

#include <deque>
#include <mutex>

namespace quorandel {

// The program's executor: each lane is a thread of its own, and posted steps wait in one queue, in the
// order posted, until the UI thread runs them.
class ThreadDispatchExecutor final : public DispatchExecutor {
public:
    // wake is called from any thread when steps are waiting; it must only arrange for runPosted() to be
    // called on the UI thread soon.
    explicit ThreadDispatchExecutor(std::function<void()> wake) : wake_(std::move(wake)) {}

    std::unique_ptr<Lane> createLane() override;
    void post(std::function<void()> step) override;
    void runPosted() override;

private:
    class ThreadLane;

    const std::function<void()> wake_;
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
    // A wake is on its way: the steps posted meanwhile need none of their own.
    bool woken_ = false;
};

} // namespace quorandel
