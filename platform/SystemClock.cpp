// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Clock.h"

#include <thread>

namespace quorandel::platform {
namespace {

// Implements Clock on std::chrono::steady_clock, which never goes backwards when the wall clock is
// changed, so intervals measured between two now() calls stay meaningful.
class SteadyClock final : public Clock {
public:
    time_point now() override { return std::chrono::steady_clock::now(); }
    void sleepFor(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

} // namespace

Clock& systemClock() {
    // One clock serves every caller; the language makes its first-call initialisation thread-safe.
    static SteadyClock clock;
    return clock;
}

} // namespace quorandel::platform
