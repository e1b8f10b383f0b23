// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/DispatchExecutor.h"

#include <deque>
#include <mutex>

namespace quorandel {

// The program's executor: each lane is a thread of its own, and posted steps wait in one queue, in the
// order posted, until the UI thread runs them.
class ThreadDispatchExecutor final : public DispatchExecutor {
public:
    // Offers work to the thread that waits for the UI step running now (a notifier thread handing
    // changes over); false when there is none. The program passes UiStepQueue::handToCaller.
    using HandToCaller = bool (*)(std::function<void()> work);

    // wake is called from any thread when steps are waiting; it must only arrange for runPosted() to be
    // called on the UI thread soon. With handToCaller, a job given to an idle lane inside such a step
    // runs on the waiting thread once the step has ended, instead of waking the lane's own thread: the
    // start of a command with no delay then costs one thread wake fewer.
    explicit ThreadDispatchExecutor(std::function<void()> wake, HandToCaller handToCaller = nullptr)
        : wake_(std::move(wake)), handToCaller_(handToCaller) {}

    std::unique_ptr<Lane> createLane() override;
    void post(std::function<void()> step) override;
    void runPosted() override;

private:
    class ThreadLane;

    const std::function<void()> wake_;
    const HandToCaller handToCaller_;
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
    // A wake is on its way: the steps posted meanwhile need none of their own.
    bool woken_ = false;
};

} // namespace quorandel
