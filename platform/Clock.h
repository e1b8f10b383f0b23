// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

namespace quorandel::platform {

class Clock {
public:
    using time_point = std::chrono::steady_clock::time_point;

    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    virtual ~Clock() = default;

    virtual time_point now() = 0;
    virtual void sleepFor(std::chrono::milliseconds duration) = 0;
};

// The real steady clock; the core may use it directly, tests pass their own.
Clock& systemClock();

} // namespace quorandel::platform
