// SPDX-License-Identifier: GPL-3.0-or-later
// How long the UI thread stalls while the program works: the real program's core, headless, on the
// toolkit-free event loop in this process, with a 5 ms repeating tick on the UI thread whose longest gap
// is the longest stall. Cases:
//   a  a burst of 3,000 files into one watched folder (a command per file);
//   b  50 files held open by their writers for 2 s each, with NOLOCK_WAIT_MS=5000;
//   c  how long a second start of the real executable (the hand-over) takes while 3 held files are being
//      waited for (needs the executable).
// Usage: ui_stall_tool [--exe <quorandel>] [a] [b] [c]   (all three by default)
#include "config/DataFolder.h"
#include "config/Settings.h"
#include "host/BackendPorts.h"
#include "host/EventLoop.h"
#include "host/Program.h"
#include "pipeline/DiagnosticLog.h"
#include "pipeline/ThreadDispatchExecutor.h"
#include "platform/UiStepQueue.h"
#include "platform/linux/StderrUserMessages.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;
namespace fs = std::filesystem;
using namespace quorandel;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

fs::path freshFolder(const std::string& name) {
    char pattern[] = "/tmp/quorandel-stall-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    fs::create_directories(root / name);
    return root;
}

void writeDefinition(const fs::path& file, const fs::path& folder, const std::string& command) {
    std::ofstream(file) << "[FolderInfo]\ntxtFolder=" << folder.string()
                        << "\ncbxType=*\n[Event]\ncbxEvent=0\n[Action]\ncbxAction=0\n"
                        << "txtCommand=" << command << "\n[Misc]\nenabled=1\n";
}

// Writers in processes of their own, started by one shell (spawned, not forked from this process, whose
// UI thread is being measured): each creates its file, writes a line, keeps it open for holdSeconds and
// closes it. Returns the shell's pid.
pid_t holdFiles(const fs::path& folder, int count, int holdSeconds) {
    const std::string script = "cd \"$1\" && i=0; while [ $i -lt " + std::to_string(count) +
                               " ]; do ( exec 3>held$i; echo data >&3; sleep " + std::to_string(holdSeconds) +
                               " ) & i=$((i+1)); done; wait";
    std::string sh = "/bin/sh", c = "-c", name = "holders", dir = folder.string(), text = script;
    char* argv[] = {sh.data(), c.data(), text.data(), name.data(), dir.data(), nullptr};
    pid_t pid = 0;
    posix_spawn(&pid, sh.c_str(), nullptr, nullptr, argv, environ);
    return pid;
}

struct Stall {
    double longestGapMs = 0;
    double elapsedMs = 0;
    int commands = 0;
};

// Runs the program on a data folder of its own with these settings; work runs on a thread of its own
// while the UI thread ticks, and ends once `commands` commands were started.
Stall measure(const std::string& settingsText, const std::function<void(const fs::path& folder)>& work,
              int commands) {
    const fs::path root = freshFolder("in");
    const fs::path data = root / "data";
    fs::create_directories(data);
    setDataFolderPath(data.string());
    setSettingsFilePath((data / "quorandel.ini").string());
    std::ofstream(data / "quorandel.ini") << settingsText;
    writeDefinition(data / "in-1.qd.ini", root / "in", "true");

    EventLoop loop;
    platform_linux::StderrUserMessages messages;
    DiagnosticLog log;
    log.setWindowExists(true);
    std::atomic<int> started{0};
    const bool printLog = std::getenv("STALL_LOG") != nullptr;
    const auto origin = Clock::now();
    log.addObserver([&started, printLog, origin](const std::string& line) {
        if (line.find("Multiple Execute - ") != std::string::npos)
            ++started;
        if (printLog)
            std::fprintf(stderr, "%8.1f %s\n", msSince(origin), line.c_str());
    });
    Settings settings((data / "quorandel.ini").string());
    settings.loadAndComplete();
    BackendPorts ports;
    ThreadDispatchExecutor executor([&] { loop.post([&executor] { executor.runPosted(); }); },
                                    &platform::UiStepQueue::handToCaller);
    Program program(
        Program::Services{ports.engine(loop), loop, messages, ports.runner, log, settings, &executor, {}});
    program.init();

    Stall stall;
    std::atomic<bool> measuring{false};
    auto last = Clock::now();
    const auto tick = loop.createTimer();
    tick->setInterval(5);
    tick->setCallback([&] {
        const auto now = Clock::now();
        if (measuring)
            stall.longestGapMs =
                std::max(stall.longestGapMs, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    tick->setEnabled(true);

    const auto begin = Clock::now();
    std::thread driver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        measuring = true;
        work(root / "in");
        for (int i = 0; i < 120000 && started < commands; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Ended on the UI thread: a stall that lasts till now counts too.
        loop.post([&] {
            const auto now = Clock::now();
            stall.longestGapMs =
                std::max(stall.longestGapMs, std::chrono::duration<double, std::milli>(now - last).count());
            measuring = false;
            loop.quit();
        });
    });
    loop.run();
    driver.join();
    stall.elapsedMs = msSince(begin) - 200;
    stall.commands = started;
    tick->setEnabled(false);
    program.stop();
    loop.shutdown();
    ports.notifierThreads.joinAll();
    fs::remove_all(root);
    return stall;
}

void burst() {
    constexpr int kFiles = 3000;
    const Stall s = measure(
        "[EXECUTE_SETTINGS]\nEXECUTE_QUEUE_DELAY=100\nRETRY_TIME_MS=30000\n",
        [](const fs::path& folder) {
            for (int i = 0; i < kFiles; ++i)
                std::ofstream(folder / ("f" + std::to_string(i) + ".dat")) << "x";
        },
        kFiles);
    std::printf("a) burst of %d files: longest UI-thread gap %.1f ms (5 ms tick), %d commands in %.0f ms\n",
                kFiles, s.longestGapMs, s.commands, s.elapsedMs);
}

void heldFiles() {
    constexpr int kFiles = 50;
    pid_t writers = 0;
    const Stall s = measure(
        "[EXECUTE_SETTINGS]\nEXECUTE_QUEUE_DELAY=100\nNOLOCK_WAIT_MS=5000\nRETRY_TIME_MS=30000\n",
        [&writers](const fs::path& folder) { writers = holdFiles(folder, kFiles, 2); }, kFiles);
    waitpid(writers, nullptr, 0);
    std::printf(
        "b) %d files held open 2 s each, NOLOCK_WAIT_MS=5000: longest UI-thread gap %.1f ms (5 ms tick), "
        "%d commands in %.0f ms\n",
        kFiles, s.longestGapMs, s.commands, s.elapsedMs);
}

pid_t spawnProgram(const fs::path& exe, const fs::path& runtime, const fs::path& errors) {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::string path = exe.string(), headless = "--headless";
    char* argv[] = {path.data(), headless.data(), nullptr};
    pid_t pid = 0;
    posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void secondStart(const std::string& exe) {
    const fs::path root = freshFolder("in");
    const fs::path app = root / "app", run = root / "run";
    fs::create_directories(app);
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all);
    fs::copy_file(exe, app / "quorandel");
    std::ofstream(app / "quorandel.ini")
        << "[EXECUTE_SETTINGS]\nEXECUTE_QUEUE_DELAY=100\nNOLOCK_WAIT_MS=5000\nRETRY_TIME_MS=30000\n";
    writeDefinition(app / "in-1.qd.ini", root / "in", "true");
    const pid_t first = spawnProgram(app / "quorandel", run, root / "first.txt");
    for (int i = 0; i < 1000 && readAll(root / "first.txt").find("watcher(s) running") == std::string::npos;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const pid_t writers = holdFiles(root / "in", 3, 4);
    // The quiet time has passed: the writers are being waited for.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const auto begin = Clock::now();
    const pid_t second = spawnProgram(app / "quorandel", run, root / "second.txt");
    int status = 0;
    waitpid(second, &status, 0);
    const double took = msSince(begin);
    std::printf("c) second start while 3 held files are waited for: %.0f ms (exit %d)\n", took,
                WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    waitpid(writers, nullptr, 0);
    kill(first, SIGTERM);
    waitpid(first, nullptr, 0);
    fs::remove_all(root);
}

} // namespace

int main(int argc, char** argv) {
    std::string exe;
    std::vector<std::string> cases;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--exe" && i + 1 < argc)
            exe = argv[++i];
        else
            cases.push_back(arg);
    }
    if (cases.empty())
        cases = {"a", "b", "c"};
    std::signal(SIGPIPE, SIG_IGN);
    for (const auto& c : cases) {
        if (c == "a")
            burst();
        else if (c == "b")
            heldFiles();
        else if (c == "c" && !exe.empty())
            secondStart(exe);
        else if (c == "c")
            std::printf("c) needs --exe <quorandel>\n");
    }
    return 0;
}
