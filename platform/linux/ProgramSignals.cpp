// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ProgramSignals.h"

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace quorandel::platform_linux {

ProgramSignals::ProgramSignals() {
    // A closed standard error or a peer gone from a socket gives an error to the write, never the end
    // of the program. Started commands get the default back (see Spawner).
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    // A closed terminal or an ended ssh session: a clean stop, not the default sudden death that would
    // drop what is queued.
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGUSR1);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0)
        fd_.reset(signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC));
}

ProgramSignals::~ProgramSignals() = default;

std::vector<int> ProgramSignals::take() {
    std::vector<int> taken;
    signalfd_siginfo info;
    while (fd_ && read(fd_.get(), &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        taken.push_back(static_cast<int>(info.ssi_signo));
    return taken;
}

} // namespace quorandel::platform_linux
