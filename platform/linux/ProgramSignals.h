// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/linux/UniqueFd.h"

#include <vector>

namespace quorandel::platform_linux {

// SIGTERM, SIGINT and SIGHUP (end the program) and SIGUSR1 (save the log) delivered as a readable descriptor,
// so the event loop acts on them in order instead of a signal killing the program mid-dispatch.
// SIGPIPE is ignored: a closed standard error must not end the program.
// Construct before any thread starts: the signals are blocked for every thread created afterwards.
class ProgramSignals {
public:
    ProgramSignals();
    ~ProgramSignals();
    ProgramSignals(const ProgramSignals&) = delete;
    ProgramSignals& operator=(const ProgramSignals&) = delete;

    // Readable when a signal has arrived; -1 when none could be set up.
    int fd() const { return fd_.get(); }
    // Consumes the pending signals, in the order they came.
    std::vector<int> take();

private:
    UniqueFd fd_;
};

} // namespace quorandel::platform_linux
