// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of a slow trickle into a large folder: the real program, headless, watches a folder of many
// other files while a few new files arrive each second; reports the CPU the program used (percent of
// one core) and checks that every new file ran exactly once.
// Usage: trickle_tool <quorandel executable> <stamp_tool executable> [other files] [seconds] [per second]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// User and system CPU time of the process and all its threads, in seconds (commands not included).
double cpuSeconds(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::atoll(field.c_str());
        if (i == 15)
            stime = std::atoll(field.c_str());
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::map<std::string, int> runsPerFile(const fs::path& stamps) {
    std::map<std::string, int> runs;
    std::istringstream lines(readFile(stamps));
    long long stamp;
    std::string name;
    while (lines >> stamp >> name)
        ++runs[name];
    return runs;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <quorandel> <stamp_tool> [other files] [seconds] [per second]\n",
                     argv[0]);
        return 2;
    }
    const int others = argc > 3 ? std::atoi(argv[3]) : 200000;
    const int seconds = argc > 4 ? std::atoi(argv[4]) : 20;
    const int perSecond = argc > 5 ? std::atoi(argv[5]) : 5;

    char pattern[] = "/tmp/quorandel-trickle-XXXXXX";
    const fs::path root = mkdtemp(pattern);
    const fs::path app = root / "app", folder = root / "in", run = root / "run", stamps = root / "stamps.txt";
    fs::create_directories(app);
    fs::create_directories(folder);
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all);
    for (int i = 0; i < others; ++i)
        std::ofstream(folder / ("other" + std::to_string(i) + ".dat"));
    fs::copy_file(argv[1], app / "quorandel");
    // The settings file beside the executable makes it a portable copy that keeps its data there.
    std::ofstream(app / "quorandel.ini")
        << "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=2000\nEXECUTE_QUEUE_DELAY=100\n"
           "RETRY_TIME_MS=30000\n[UI_SETTINGS]\nDROPDOWN_FILE_TYPES=*.*\n";
    std::ofstream(app / "in-1.qd.ini")
        << "[FolderInfo]\ntxtFolder=" << folder.string()
        << "\ncbxType=*\n[Event]\ncbxEvent=0\n[Action]\ncbxAction=0\ntxtCommand=" << argv[2] << " "
        << stamps.string() << " %fn\n[Misc]\nenabled=1\n";

    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, (root / "stderr.txt").c_str(), O_WRONLY | O_CREAT, 0600);
    std::string exe = (app / "quorandel").string();
    char* args[] = {exe.data(), nullptr};
    pid_t pid = 0;
    posix_spawn(&pid, exe.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 6000 && readFile(root / "stderr.txt").find("watcher(s) running") == std::string::npos;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    const int total = seconds * perSecond;
    const double cpuBefore = cpuSeconds(pid);
    const auto start = Clock::now();
    for (int i = 0; i < total; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(1000LL * i / perSecond));
        std::ofstream(folder / ("new" + std::to_string(i) + ".dat")) << "data";
    }
    // Until every command ran, within 30 s more.
    for (int i = 0; i < 300 && static_cast<int>(runsPerFile(stamps).size()) < total; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = cpuSeconds(pid) - cpuBefore;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);

    const auto runs = runsPerFile(stamps);
    int once = 0, more = 0;
    for (const auto& [name, count] : runs)
        (count == 1 ? once : more) += 1;
    std::printf("%d other files, %d new files at %d a second\n", others, total, perSecond);
    std::printf("program CPU: %.2f s in %.1f s = %.1f %% of a core\n", cpu, elapsed, 100.0 * cpu / elapsed);
    std::printf("new files run once: %d of %d; run more than once: %d\n", once, total, more);
    fs::remove_all(root);
    return once == total && more == 0 ? 0 : 1;
}
