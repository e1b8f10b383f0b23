// SPDX-License-Identifier: GPL-3.0-or-later
// Counts the context switches of an idle monitor's notifier thread over a period (default 10 s).
// Usage: engine_idle_tool [seconds]
#include "engine/FileChangesMonitor.h"
#include "engine/NotifierThreads.h"
#include "platform/Backend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Every hand-over is answered with false and its step never runs. What the tool counts is then the
// notifier thread's own waiting.
class RefusingUiThread final : public quorandel::platform::UiThread {
public:
    bool runAndWait(const std::function<void()>&) override { return false; }
};

// Each entry of /proc/self/task is one thread of this process, named by its thread id.
std::set<std::string> threadIds() {
    std::set<std::string> ids;
    for (const auto& entry : fs::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename().string());
    return ids;
}

// Adds the voluntary and involuntary switch counts of one thread. rfind(..., 0) == 0 is a prefix
// test. A status file that cannot be opened yields 0.
long switches(const std::string& tid) {
    std::ifstream status("/proc/self/task/" + tid + "/status");
    std::string line;
    long total = 0;
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
            total += std::stol(line.substr(line.find(':') + 1));
    return total;
}

} // namespace

int main(int argc, char** argv) {
    // A non-numeric argument gives 0 from atoi, so nothing is measured.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const fs::path folder = fs::temp_directory_path() / "quorandel-idle";
    fs::create_directories(folder);

    RefusingUiThread ui;
    const auto notifications = quorandel::platform::makeChangeNotificationFactory();
    const auto directory = quorandel::platform::makeDirectory();
    quorandel::NotifierThreads threads;
    quorandel::EngineServices services{ui, *notifications, *directory, threads};
    quorandel::FileChangesMonitor monitor(services);

    // Threads are listed before and after watch, and an id new in the second list is taken as the
    // notifier. If several are new, the last one in set order wins.
    const auto before = threadIds();
    monitor.watch(folder.string(), "*.*", true, true);
    // Half a second for the thread to start and arm before its count is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // let it arm
    std::string notifier;
    for (const auto& id : threadIds())
        if (!before.count(id))
            notifier = id;
    if (notifier.empty()) {
        std::fprintf(stderr, "notifier thread not found\n");
        return 1;
    }
    const long start = switches(notifier);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long end = switches(notifier);
    std::printf("idle notifier thread %s: %ld wake-ups in %d s\n", notifier.c_str(), end - start, seconds);
    // The monitor is cancelled and its threads joined before the watched folder is removed.
    monitor.cancel();
    threads.joinAll();
    fs::remove_all(folder);
    return 0;
}
