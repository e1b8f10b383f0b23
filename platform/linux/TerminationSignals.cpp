/*
 * Blocks SIGTERM and SIGINT for the constructing thread and reads them from a non-blocking
 * signalfd; take reads until nothing is pending and keeps the last number.
 */
#include "platform/linux/TerminationSignals.h"

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace quorandel::platform_linux {

TerminationSignals::TerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // Unless the signals are blocked, their default action still ends the process.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0)
        fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

TerminationSignals::~TerminationSignals() {
    if (fd_ >= 0)
        close(fd_);
}

int TerminationSignals::take() {
    int last = 0;
    signalfd_siginfo info;
    while (fd_ >= 0 && read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        last = static_cast<int>(info.ssi_signo);
    return last;
}

} // namespace quorandel::platform_linux
