// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/Unprivileged.h"

#ifdef _WIN32

namespace quorandel::testing {

// Windows has no root to shed: a user's own attributes bind the user.
std::string runUnprivileged(const std::function<std::string()>& body) {
    return body();
}

} // namespace quorandel::testing

#else

#include <sys/wait.h>
#include <unistd.h>

namespace quorandel::testing {

// The child's answer travels through a pipe: the child writes it and exits, and the parent reads
// until end of file, which arrives once every write end is closed, then reaps the child.
std::string runInChild(const std::function<std::string()>& prepare,
                       const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "no fork";
    if (pid == 0) {
        ::close(channel[0]);
        std::string result = prepare();
        if (result.empty())
            result = body();
        // _exit follows, so the child skips the atexit handlers and the stdio buffers it copied
        // from the parent.
        [[maybe_unused]] const auto written = ::write(channel[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[4096];
    // The parent's own write end was closed just above; had it stayed open, this read would never
    // see end of file.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return "the child did not end normally";
    return result;
}

std::string runUnprivileged(const std::function<std::string()>& body) {
    return runInChild(
        [] {
            // Only root changes identity; any other user runs body as itself. The group goes first
            // because a process that has left root can no longer change it.
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                return std::string("cannot become nobody");
            return std::string();
        },
        body);
}

} // namespace quorandel::testing

#endif
