// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end figures of the real program, headless:
//   latency from a file's close to its command's start (EXECUTE_QUEUE_DELAY 0, NOLOCK_WAIT_MS 0),
//   resident memory with 100 watchers, and the whole program's wake-ups over 10 idle seconds.
// Usage: program_tool <quorandel executable> <stamp_tool executable> [samples]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// posix_spawn passes environ to each child, so a child sees the variables that start sets in this
// process.
extern char** environ;
namespace fs = std::filesystem;

namespace {

// Nanoseconds on the monotonic clock; measureOnce subtracts this from a stamp read back from the
// stamp file.
long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Finds the line that begins with the field name and a colon. atol skips the blanks and stops at "
// kB", so "VmRSS:   1234 kB" gives 1234. A missing field gives -1.
long statusField(const std::string& statusFile, const std::string& field) {
    std::istringstream in(readFile(statusFile));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::atol(line.substr(field.size() + 1).c_str());
    return -1;
}

// Context switches of every thread of the process: each one is a wake-up.
long wakeUps(pid_t pid) {
    long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    // Each task's status file is read twice, once for each counter.
    for (const auto& task : fs::directory_iterator(tasks))
        total += statusField(task.path().string() + "/status", "voluntary_ctxt_switches") +
                 statusField(task.path().string() + "/status", "nonvoluntary_ctxt_switches");
    return total;
}

// A temporary tree that holds a copy of the program, its definition files and a private runtime
// directory. The destructor stops the program and deletes the tree.
struct Install {
    fs::path root;
    fs::path app;
    pid_t pid = 0;

    Install(const std::string& exe) {
        // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/quorandel-bench-XXXXXX";
        root = mkdtemp(pattern);
        app = root / "app";
        fs::create_directories(app);
        fs::create_directories(root / "run");
        fs::permissions(root / "run", fs::perms::owner_all);
        fs::copy_file(exe, app / "quorandel");
    }
    ~Install() {
        // pid stays 0 when start never ran. waitpid after SIGTERM makes the tree go only once the
        // program has exited.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        fs::remove_all(root);
    }
    // Writes <caption>.qd.ini next to the copied program, with the folder and the command filled
    // into otherwise fixed keys.
    void definition(const std::string& caption, const fs::path& folder, const std::string& command) const {
        std::ofstream(app / (caption + ".qd.ini"))
            << "[FolderInfo]\ntxtFolder=" << folder.string()
            << "\ncbxType=*\n[Event]\ncbxEvent=0\n[Action]\ncbxAction=0\n"
            << "txtCommand=" << command << "\n[Misc]\nenabled=1\n";
    }
    void start() {
        // These variables are changed in this process and reach the child through environ. DISPLAY
        // and WAYLAND_DISPLAY are removed so the program runs headless.
        setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard error goes to stderr.txt, which the loop below polls.
        posix_spawn_file_actions_addopen(&actions, 2, (root / "stderr.txt").c_str(), O_WRONLY | O_CREAT,
                                         0600);
        std::string exe = (app / "quorandel").string();
        char* argv[] = {exe.data(), nullptr};
        posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The loop waits at most 1000 × 10 ms = 10 s for "watcher(s) running", then goes on
        // whether or not it appeared.
        for (int i = 0; i < 1000 && readFile((root / "stderr.txt").string()).find("watcher(s) running") ==
                                        std::string::npos;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

// The stamps that commands append to one file, read as they come. The wait sleeps on the file's close
// instead of polling it, so that it takes no processor time from the two sides while they work.
class StampFile {
public:
    // The parent directory is watched, because the stamp file may not exist yet. Any file closed
    // there after writing wakes the wait.
    explicit StampFile(fs::path path) : path_(std::move(path)), inotify_(inotify_init1(IN_CLOEXEC)) {
        inotify_add_watch(inotify_, path_.parent_path().c_str(), IN_CLOSE_WRITE);
    }
    ~StampFile() { close(inotify_); }
    StampFile(const StampFile&) = delete;
    StampFile& operator=(const StampFile&) = delete;

    // The stamp of arg, waiting up to timeout for it; -1 when none came.
    long long waitFor(const std::string& arg, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const long long stamp = readNew(arg); stamp >= 0)
                return stamp;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd fd{inotify_, POLLIN, 0};
            // On timeout or a failed poll, one last read still catches a stamp that came at the
            // deadline.
            if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return readNew(arg);
            alignas(inotify_event) char events[4096];
            // The events are only drained: the wake-up matters, and the file itself is read again.
            [[maybe_unused]] const ssize_t got = read(inotify_, events, sizeof events);
        }
    }

private:
    // A line counts only once its newline has been read. On an unterminated last line getline sets
    // eof, the loop ends with offset_ still before that line, and the line is read whole next
    // time.
    long long readNew(const std::string& arg) {
        std::ifstream in(path_);
        in.seekg(offset_);
        std::string line;
        long long found = -1;
        while (std::getline(in, line) && !in.eof()) {
            offset_ += static_cast<std::streamoff>(line.size() + 1);
            std::istringstream fields(line);
            long long stamp = 0;
            std::string name;
            // A later line for the same name overrides an earlier one.
            if (fields >> stamp >> name && name == arg)
                found = stamp;
        }
        return found;
    }

    fs::path path_;
    int inotify_;
    std::streamoff offset_ = 0;
};

// Writes one file and waits for the command it triggers to stamp its start; the latency in ms, or a
// negative value when no command started.
double measureOnce(const fs::path& folder, StampFile& stamps, const std::string& name) {
    { std::ofstream(folder / name) << "data"; }
    // The clock is read after the scope above has closed the file: this close is the event that
    // starts the command.
    const long long closed = monotonicNs();
    const long long stamp = stamps.waitFor(name, std::chrono::seconds(2));
    // Nanoseconds to milliseconds: 2,500,000 ns gives 2.5 ms.
    return stamp < 0 ? -1 : static_cast<double>(stamp - closed) / 1e6;
}

void report(const char* label, const std::vector<double>& latencies) {
    if (latencies.empty()) {
        std::printf("%s: no command started\n", label);
        return;
    }
    // Expects sorted latencies. With 200 samples the median is index 100 and p99 is index 198.
    std::printf("%s: latency close->command start, samples %zu, median %.2f ms, p99 %.2f ms\n", label,
                latencies.size(), latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100]);
}

void spawnOnEachClose(const fs::path& folder, const std::string& stampTool, const fs::path& stamps,
                      const std::atomic<bool>& stop) {
    // The peer: its own inotify watch and one posix_spawn per closed file, with nothing in
    // between.
    const int fd = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(fd, folder.c_str(), IN_CLOSE_WRITE);
    alignas(inotify_event) char buffer[4096];
    while (!stop) {
        // read blocks until an event, so stop is only seen after one. Main therefore writes a last
        // file after setting it.
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // inotify events vary in length: a header plus len bytes of name.
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            std::string tool = stampTool, out = stamps.string(), name = event->name;
            char* args[] = {tool.data(), out.data(), name.data(), nullptr};
            pid_t pid = 0;
            posix_spawn(&pid, tool.c_str(), nullptr, nullptr, args, environ);
        }
        // Finished children are reaped without blocking, so none are left as zombies.
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
    close(fd);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <quorandel> <stamp_tool> [samples]\n", argv[0]);
        return 2;
    }
    const int samples = argc > 3 ? std::atoi(argv[3]) : 200;

    {
        Install install(argv[1]);
        std::ofstream(install.app / "quorandel.ini")
            << "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=0\nEXECUTE_QUEUE_DELAY=0\nRETRY_TIME_MS=30000\n";
        const fs::path folder = install.root / "in";
        fs::create_directories(folder);
        const fs::path stamps = install.root / "stamps.txt";
        install.definition("in-1", folder, std::string(argv[2]) + " " + stamps.string() + " %fn");
        install.start();
        // The floor on this machine: inotify straight to posix_spawn of the same command, nothing between.
        const fs::path peerFolder = install.root / "peer";
        fs::create_directories(peerFolder);
        const fs::path peerStamps = install.root / "peer-stamps.txt";
        std::atomic<bool> stop{false};
        std::thread peer([&] { spawnOnEachClose(peerFolder, argv[2], peerStamps, stop); });
        // Gives the peer thread time to arm its watch before the first sample.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Sample after sample, each tool in turn, so that both meet the same load on a shared machine.
        std::vector<double> program, bare;
        StampFile programStamps(stamps), bareStamps(peerStamps);
        // Each sample times the program and then the peer with the same file name, 10 ms apart.
        for (int i = 0; i < samples; ++i) {
            const std::string name = "f" + std::to_string(i);
            if (const double latency = measureOnce(folder, programStamps, name); latency >= 0)
                program.push_back(latency);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (const double latency = measureOnce(peerFolder, bareStamps, name); latency >= 0)
                bare.push_back(latency);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::sort(program.begin(), program.end());
        std::sort(bare.begin(), bare.end());
        report("quorandel", program);
        report("bare inotify + posix_spawn", bare);
        if (!program.empty() && !bare.empty())
            std::printf("median ratio quorandel / bare: %.2f\n",
                        program[program.size() / 2] / bare[bare.size() / 2]);
        stop = true;
        // Closing this file wakes the peer's blocking read, so it sees stop and join can return.
        std::ofstream(peerFolder / "last") << "x";
        peer.join();
    }
    {
        // A fresh tree: the first Install's destructor stopped its program and removed its tree
        // when its block closed.
        Install install(argv[1]);
        std::ofstream(install.app / "quorandel.ini")
            << "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=0\nEXECUTE_QUEUE_DELAY=1000\nRETRY_TIME_MS=30000\n";
        // 100 folders of 20 files each, one definition per folder.
        for (int i = 0; i < 100; ++i) {
            const fs::path folder = install.root / ("w" + std::to_string(i));
            fs::create_directories(folder);
            for (int f = 0; f < 20; ++f)
                std::ofstream(folder / ("file" + std::to_string(f))) << "x";
            install.definition("w" + std::to_string(i), folder, "true");
        }
        install.start();
        // start already waited for the running message; this second lets the program settle before
        // memory is read.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::string status = "/proc/" + std::to_string(install.pid) + "/status";
        std::printf("100 watchers: resident %ld KiB, threads %ld\n", statusField(status, "VmRSS"),
                    statusField(status, "Threads"));
        // Wake-ups of all the program's threads over 10 idle seconds.
        const long before = wakeUps(install.pid);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::printf("100 watchers idle 10 s: %ld wake-ups (all threads)\n", wakeUps(install.pid) - before);
    }
    return 0;
}
