// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace quorandel::platform {

// Hands a step over to the thread that owns the user interface and its timers. The host and the tests'
// fake keep this contract through one UiStepQueue.
class UiThread {
public:
    UiThread() = default;
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;
    virtual ~UiThread() = default;

    // Runs step on the UI thread and blocks the caller until it has run. An exception that escapes the
    // step is rethrown to the caller. After shutdown the step is refused at once and false returned; a
    // step still waiting when the shutdown comes is released unrun, also with false. Called from the UI
    // thread itself, the step runs directly. A step may hand work back to the thread that waits for it
    // (UiStepQueue::handToCaller), which then runs it before this returns.
    virtual bool runAndWait(const std::function<void()>& step) = 0;
};

} // namespace quorandel::platform
