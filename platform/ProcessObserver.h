// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace quorandel::platform {

// At most this much of a process's standard error is kept: its last bytes.
inline constexpr std::size_t kErrorOutputKept = 64 * 1024;

// How a started process ended: its exit code, or the signal that killed it.
struct ProcessEnd {
    bool signalled = false;
    int code = 0;
    // The time limit it ran past and was stopped for; 0 when it ended on its own.
    long long timedOutAfterMs = 0;
    // The last bytes it wrote to its standard error (at most kErrorOutputKept), and how many bytes
    // before them were dropped.
    std::string errorOutput;
    unsigned long long errorOutputDropped = 0;
};

// Told about every process the program starts, so commands can be counted while they run and their
// failures reported after they end.
class ProcessObserver {
public:
    ProcessObserver() = default;
    ProcessObserver(const ProcessObserver&) = delete;
    ProcessObserver& operator=(const ProcessObserver&) = delete;
    virtual ~ProcessObserver() = default;

    // On the thread that started the process, right after the start, before it can be reported ended.
    virtual void processStarted(long long pid) = 0;
    // On any thread, once per started process; must not block.
    virtual void processEnded(long long pid, ProcessEnd end) = 0;
    // The longest a process started now may run, in ms, before its process group gets SIGTERM (and
    // SIGKILL a while later); 0: no limit. Asked on the starting thread at every start.
    virtual long long timeLimitMs() const { return 0; }
};

} // namespace quorandel::platform
