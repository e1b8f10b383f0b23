#include "platform/linux/Spawner.h"

#include "platform/linux/ErrnoCode.h"
#include "platform/linux/UniqueFd.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace quorandel::platform_linux {
namespace {

UniqueFd openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return UniqueFd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return UniqueFd();
#endif
}

class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attr_);
        posix_spawn_file_actions_init(&actions_);
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        sigdelset(&all, SIGKILL);
        sigdelset(&all, SIGSTOP);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setsigdefault(&attr_, &all);
        posix_spawnattr_setpgroup(&attr_, 0);
        posix_spawnattr_setflags(&attr_,
                                 POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // Descriptors opened without close-on-exec by any library must not reach the child.
        posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    }
    ~SpawnAttributes() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* attr() const { return &attr_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

private:
    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
};

std::mutex observerMutex;
platform::ProcessObserver* observer = nullptr;

platform::ProcessEnd endOf(int status) {
    if (WIFSIGNALED(status))
        return {true, WTERMSIG(status)};
    return {false, WIFEXITED(status) ? WEXITSTATUS(status) : 0};
}

bool isExecutableFile(const std::string& path, int& error) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0) {
        error = EACCES;
        return false;
    }
    return true;
}

// What posix_spawnp would find for program: 0, or the errno it would fail with.
int findProgram(const std::string& program) {
    int error = ENOENT;
    if (program.find('/') != std::string::npos)
        return isExecutableFile(program, error) ? 0 : error;
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/bin:/usr/bin";
    int found = ENOENT;
    for (std::size_t begin = 0; begin <= dirs.size();) {
        auto end = dirs.find(':', begin);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = end == begin ? std::string(".") : dirs.substr(begin, end - begin);
        if (isExecutableFile(dir + "/" + program, error))
            return 0;
        if (error == EACCES)
            found = EACCES;
        begin = end + 1;
    }
    return found;
}

} // namespace

// One reaper for the whole process: children outlive whichever Spawner started them, and must still be
// collected after it is gone.
struct Spawner::Reaper {
    struct Child {
        pid_t pid;
        UniqueFd pidfd; // none when it could not be opened: polled instead
    };

    mutable std::mutex mutex;
    std::vector<Child> children;
    bool stopping = false;
    UniqueFd wakeFd;
    std::thread thread;

    Reaper() {
        wakeFd.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        thread = std::thread([this] { run(); });
    }

    ~Reaper() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake();
        thread.join();
        // Children still running are left to finish on their own; their descriptors close with them.
    }

    void wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(wakeFd.get(), &one, sizeof one);
    }

    void add(pid_t pid) {
        UniqueFd pidfd = openPidFd(pid);
        {
            std::lock_guard lock(mutex);
            children.push_back({pid, std::move(pidfd)});
        }
        wake();
    }

    void run() {
        std::vector<pollfd> fds;
        for (;;) {
            bool anyPolled = false;
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    return;
                fds.clear();
                fds.push_back({wakeFd.get(), POLLIN, 0});
                for (const auto& child : children) {
                    if (child.pidfd)
                        fds.push_back({child.pidfd.get(), POLLIN, 0});
                    else
                        anyPolled = true;
                }
            }
            const int ready = poll(fds.data(), fds.size(), anyPolled ? 100 : -1);
            if (ready < 0 && errno != EINTR)
                return;
            if (fds[0].revents & POLLIN) {
                std::uint64_t count;
                [[maybe_unused]] auto got = read(wakeFd.get(), &count, sizeof count);
            }
            reapFinished();
        }
    }

    void reapFinished() {
        std::vector<std::pair<pid_t, int>> ended;
        {
            std::lock_guard lock(mutex);
            for (auto it = children.begin(); it != children.end();) {
                int status = 0;
                const pid_t done = waitpid(it->pid, &status, WNOHANG);
                if (done == it->pid || (done < 0 && errno == ECHILD)) {
                    if (done == it->pid)
                        ended.emplace_back(it->pid, status);
                    it = children.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // Outside the reaper's lock: a spawn must never wait for an observer.
        std::lock_guard lock(observerMutex);
        if (observer != nullptr)
            for (const auto& [pid, status] : ended)
                observer->processEnded(pid, endOf(status));
    }
};

Spawner::Reaper& Spawner::reaper() {
    // Never destroyed: the thread serves until the process ends.
    static Reaper* const instance = new Reaper;
    return *instance;
}

Spawner::Spawner() = default;

Spawner::~Spawner() = default;

platform::Result<void> Spawner::spawn(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty())
        return errnoCode(ENOENT);
    static const SpawnAttributes attributes;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (record_) {
        const int error = findProgram(argv.front());
        if (error != 0)
            return errnoCode(error);
        record_(argv);
        return {};
    }
    pid_t pid = 0;
    const int error =
        posix_spawnp(&pid, args[0], attributes.actions(), attributes.attr(), args.data(), environ);
    if (error != 0)
        return errnoCode(error);
    {
        std::lock_guard lock(observerMutex);
        if (observer != nullptr)
            observer->processStarted(pid);
    }
    reaper().add(pid);
    return {};
}

void Spawner::setObserver(platform::ProcessObserver* newObserver) {
    std::lock_guard lock(observerMutex);
    observer = newObserver;
}

std::size_t Spawner::running() const {
    std::lock_guard lock(reaper().mutex);
    return reaper().children.size();
}

} // namespace quorandel::platform_linux
