// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace quorandel::platform_win32 {

// Ctrl+C, Ctrl+Break, closing the console, logging off and shutting down, turned into one call of onEnd
// (on the system's handler thread) instead of ending the process there. For the events after which the
// system ends the process anyway (close, log-off, shut-down), the handler waits until released, so that
// what is queued can run first.
class ConsoleSignals {
public:
    explicit ConsoleSignals(std::function<void()> onEnd);
    ~ConsoleSignals();
    ConsoleSignals(const ConsoleSignals&) = delete;
    ConsoleSignals& operator=(const ConsoleSignals&) = delete;

    // The program has stopped cleanly: a handler kept waiting may let the system end it.
    void release();
};

} // namespace quorandel::platform_win32
