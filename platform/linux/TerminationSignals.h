#pragma once

namespace quorandel::platform_linux {

// SIGTERM and SIGINT delivered as a readable descriptor, so the event loop ends the program in order
// instead of the signal killing it mid-dispatch. Construct before any thread starts: the signals are
// blocked for every thread created afterwards.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable when a signal has arrived; -1 when none could be set up.
    int fd() const { return fd_; }
    // Consumes the pending signals; returns the number of the last one, 0 when none.
    int take();

private:
    int fd_ = -1;
};

} // namespace quorandel::platform_linux
