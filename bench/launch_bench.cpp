// SPDX-License-Identifier: GPL-3.0-or-later
// Launch throughput of the Linux shell, and the cost of one unlock check while many processes run.
#include "pipeline/CommandLauncher.h"
#include "pipeline/FormatCommand.h"
#include "platform/linux/FileLockProbe.h"
#include "platform/linux/GioShell.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace quorandel;

void BM_StartProcess(benchmark::State& state) {
    platform_linux::GioShell shell;
    for (auto _ : state)
        if (!shell.startProcess({"/bin/true"}))
            state.SkipWithError("launch failed");
    state.SetItemsProcessed(state.iterations());
    while (shell.spawner().running() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
BENCHMARK(BM_StartProcess)->UseRealTime();

// What a dispatch does per file: the template filled into words for the file, then one decision and
// the start.
void BM_ExecuteCommand(benchmark::State& state) {
    platform_linux::GioShell shell;
    for (auto _ : state)
        if (!executeCommand(shell, 0, commandWords("/bin/true %s -o %fp%fn.out", "/watched/a b.jpg")))
            state.SkipWithError("launch failed");
    state.SetItemsProcessed(state.iterations());
    while (shell.spawner().running() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
BENCHMARK(BM_ExecuteCommand)->UseRealTime();

// The peer: posix_spawn of the same program with nothing around it, reaped as it goes.
void BM_BarePosixSpawn(benchmark::State& state) {
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
            state.SkipWithError("spawn failed");
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
    state.SetItemsProcessed(state.iterations());
    while (waitpid(-1, nullptr, 0) > 0) {
    }
}
BENCHMARK(BM_BarePosixSpawn)->UseRealTime();

// A few hundred idle processes, as on a busy desktop.
class Crowd {
public:
    explicit Crowd(int count) {
        for (int i = 0; i < count; ++i) {
            char sleepArg[] = "1000";
            char name[] = "sleep";
            char* argv[] = {name, sleepArg, nullptr};
            pid_t pid = 0;
            if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) == 0)
                pids_.push_back(pid);
        }
    }
    ~Crowd() {
        for (pid_t pid : pids_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> pids_;
};

const std::string& sampleFile() {
    static const std::string path = [] {
        std::string p = "/tmp/quorandel-launch-bench.dat";
        std::ofstream(p) << "data";
        return p;
    }();
    return path;
}

void BM_UnlockCheck(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    platform_linux::FileLockProbe probe;
    for (auto _ : state)
        benchmark::DoNotOptimize(probe.isLocked(sampleFile()));
}
BENCHMARK(BM_UnlockCheck)->Arg(300)->Unit(benchmark::kMicrosecond);

// The fallback where a lease is refused: a walk of /proc.
void BM_UnlockCheckProcFallback(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(platform_linux::openForWritingInProc(sampleFile()));
}
BENCHMARK(BM_UnlockCheckProcFallback)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
