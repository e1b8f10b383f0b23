// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/PumpedUiThread.h"

namespace quorandel::testing {

bool PumpedUiThread::pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    // The deadline is fixed once, and the condition is checked after each pump, so a condition
    // already true returns true even with a zero deadline.
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        pump();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // Waits at most 5 ms for a step, so a condition changed by other threads without handing
        // over a step is still checked again.
        queue_.waitForReady(std::chrono::milliseconds(5));
    }
}

} // namespace quorandel::testing
