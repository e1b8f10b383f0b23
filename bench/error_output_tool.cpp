// SPDX-License-Identifier: GPL-3.0-or-later
// A command that writes a lot to its standard error: it must never wait for the program, and the
// program must keep no more than the cap of it. Peer: the same command writing to /dev/null, started
// with a bare posix_spawn, in the same run.
#include "platform/linux/Spawner.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace {

using namespace quorandel;
using Clock = std::chrono::steady_clock;

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

class EndWaiter final : public platform::ProcessObserver {
public:
    void processStarted(long long) override {}
    void processEnded(long long, platform::ProcessEnd end) override {
        std::lock_guard lock(mutex_);
        end_ = std::move(end);
        done_ = true;
        changed_.notify_all();
    }
    platform::ProcessEnd wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_; });
        done_ = false;
        return end_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    platform::ProcessEnd end_;
};

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv) {
    const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 100;
    const std::string count = std::to_string(megabytes * 1000 * 1000);

    // Peer: the writer alone, its output thrown away by the kernel.
    const std::string peerScript = "head -c " + count + " /dev/zero > /dev/null";
    char sh[] = "/bin/sh";
    char dashC[] = "-c";
    std::string peerCopy = peerScript;
    char* peerArgv[] = {sh, dashC, peerCopy.data(), nullptr};
    auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, sh, nullptr, nullptr, peerArgv, environ) != 0)
        return 1;
    waitpid(pid, nullptr, 0);
    const double peer = seconds(start);

    EndWaiter waiter;
    platform_linux::Spawner::setObserver(&waiter);
    platform_linux::Spawner spawner;
    // The reaper thread and its read buffer exist from the first start on: not counted.
    if (!spawner.spawn({"/bin/sh", "-c", "echo warm-up >&2; exit 1"}))
        return 1;
    waiter.wait();
    const long rssBefore = statusKiB("VmRSS:");
    const long peakBefore = statusKiB("VmHWM:");
    start = Clock::now();
    if (!spawner.spawn({"/bin/sh", "-c", "head -c " + count + " /dev/zero >&2; exit 1"}))
        return 1;
    const platform::ProcessEnd end = waiter.wait();
    const double ours = seconds(start);
    const long rssAfter = statusKiB("VmRSS:");
    const long peakAfter = statusKiB("VmHWM:");
    platform_linux::Spawner::setObserver(nullptr);

    std::printf("standard error written: %lld MB\n", megabytes);
    std::printf("kept: %zu bytes, dropped: %llu bytes, exit code %d\n", end.errorOutput.size(),
                end.errorOutputDropped, end.code);
    std::printf("command's run time through the pipe: %.3f s (%.0f MB/s)\n", ours, megabytes / ours);
    std::printf("peer, the same writer into /dev/null: %.3f s; ratio %.2f\n", peer, ours / peer);
    std::printf("resident memory: %ld KiB before, %ld KiB after; peak %ld KiB before, %ld KiB after "
                "(+%ld KiB)\n",
                rssBefore, rssAfter, peakBefore, peakAfter, peakAfter - peakBefore);
    return 0;
}
