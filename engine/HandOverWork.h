// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ChangeNotification.h"

#include <cstdint>

namespace quorandel {

// What a monitor works out on its notifier thread around each hand-over, so that the UI thread's step
// only receives results. The thread co-owns it: a monitor cancelled and destroyed while the thread
// prepares leaves it to the thread.
class HandOverWork {
public:
    HandOverWork() = default;
    HandOverWork(const HandOverWork&) = delete;
    HandOverWork& operator=(const HandOverWork&) = delete;
    virtual ~HandOverWork() = default;

    // Before the UI-thread step: notification gives the names the events were about, fileSystem is where
    // the folder was last armed. Never raises; a failure is handed over for the step to raise.
    virtual void prepare(platform::ChangeNotification& notification, std::uint64_t fileSystem) = 0;
    // After the step ran, found its monitor gone or was refused.
    virtual void finish() = 0;
};

} // namespace quorandel
