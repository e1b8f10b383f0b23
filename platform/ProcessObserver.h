#pragma once

namespace quorandel::platform {

// How a started process ended: its exit code, or the signal that killed it.
struct ProcessEnd {
    bool signalled = false;
    int code = 0;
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
};

} // namespace quorandel::platform
