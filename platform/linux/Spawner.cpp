#include "platform/linux/Spawner.h"

#include "platform/linux/ErrnoCode.h"
#include "platform/linux/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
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

using SteadyClock = std::chrono::steady_clock;

// Between SIGTERM for a command past its time limit and SIGKILL for its process group.
constexpr auto kKillGrace = std::chrono::seconds(5);

UniqueFd openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return UniqueFd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
#else
    (void)pid;
    return UniqueFd();
#endif
}

// What every start shares: a new process group, default signal dispositions, no signal blocked.
class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attr_);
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
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

// The descriptors of one start: standard input from /dev/null (a command started from a terminal must
// not read it, and would be stopped for good trying), standard error into errorPipe when there is one.
class SpawnDescriptors {
public:
    explicit SpawnDescriptors(int errorPipe) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        if (errorPipe >= 0)
            posix_spawn_file_actions_adddup2(&actions_, errorPipe, 2);
        // Descriptors opened without close-on-exec by any library must not reach the child.
        posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    }
    ~SpawnDescriptors() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnDescriptors(const SpawnDescriptors&) = delete;
    SpawnDescriptors& operator=(const SpawnDescriptors&) = delete;

    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

std::mutex observerMutex;
platform::ProcessObserver* observer = nullptr;

platform::ProcessEnd endOf(int status) {
    platform::ProcessEnd end;
    if (WIFSIGNALED(status)) {
        end.signalled = true;
        end.code = WTERMSIG(status);
    } else {
        end.code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    }
    return end;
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

// Keeps the newest kErrorOutputKept bytes of what arrives; counts what it lets go.
void keepTail(std::string& tail, unsigned long long& dropped, const char* data, std::size_t size) {
    constexpr std::size_t cap = platform::kErrorOutputKept;
    if (size >= cap) {
        dropped += tail.size() + (size - cap);
        tail.assign(data + (size - cap), cap);
        return;
    }
    tail.append(data, size);
    if (tail.size() > cap) {
        const std::size_t excess = tail.size() - cap;
        dropped += excess;
        tail.erase(0, excess);
    }
}

} // namespace

// One reaper for the whole process: children outlive whichever Spawner started them, and must still be
// collected after it is gone. It also drains their standard error, so a command writing a lot never
// blocks on a full pipe, and stops those that run past their time limit.
struct Spawner::Reaper {
    struct Child {
        pid_t pid = 0;
        UniqueFd pidfd;     // none when it could not be opened: polled instead
        UniqueFd errorPipe; // read end; none once every writer has closed it
        std::string errorTail;
        unsigned long long errorDropped = 0;
        long long limitMs = 0;
        SteadyClock::time_point termAt{};
        SteadyClock::time_point killAt{};
        bool termSent = false;
        bool killSent = false;
    };

    mutable std::mutex mutex;
    // Added by starting threads; removed only by the reaper thread, which alone touches a Child's
    // members after it is added.
    std::vector<std::unique_ptr<Child>> children;
    bool stopping = false;
    UniqueFd wakeFd;
    // Standard error pipes of ended children that something they started still holds: drained until
    // the last writer closes them, never closed under it (a closed pipe would kill it with SIGPIPE).
    std::vector<UniqueFd> orphanPipes;
    std::array<char, 65536> buffer{};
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

    void add(pid_t pid, UniqueFd errorPipe, long long limitMs) {
        auto child = std::make_unique<Child>();
        child->pid = pid;
        child->pidfd = openPidFd(pid);
        child->errorPipe = std::move(errorPipe);
        child->limitMs = limitMs;
        if (limitMs > 0)
            child->termAt = SteadyClock::now() + std::chrono::milliseconds(limitMs);
        {
            std::lock_guard lock(mutex);
            children.push_back(std::move(child));
        }
        wake();
    }

    // Reads what is there; false at the end of the pipe (or on an error that ends it).
    bool drain(int fd, std::string* tail, unsigned long long* dropped) {
        for (;;) {
            const ssize_t got = read(fd, buffer.data(), buffer.size());
            if (got > 0) {
                if (tail != nullptr)
                    keepTail(*tail, *dropped, buffer.data(), static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            return got < 0 && errno == EAGAIN;
        }
    }

    // The next moment a time limit acts, if any.
    static std::optional<SteadyClock::time_point> nextDeadline(const Child& child) {
        if (child.limitMs <= 0 || child.killSent)
            return std::nullopt;
        return child.termSent ? child.killAt : child.termAt;
    }

    void enforceTimeLimits(const std::vector<Child*>& current) {
        const auto now = SteadyClock::now();
        for (Child* child : current) {
            if (child->limitMs <= 0)
                continue;
            // The child is not reaped yet, so its process group still exists under its pid.
            if (!child->termSent && now >= child->termAt) {
                kill(-child->pid, SIGTERM);
                child->termSent = true;
                child->killAt = now + kKillGrace;
            } else if (child->termSent && !child->killSent && now >= child->killAt) {
                kill(-child->pid, SIGKILL);
                child->killSent = true;
            }
        }
    }

    void run() {
        enum class Kind { Wake, PidFd, ChildPipe, OrphanPipe };
        struct Source {
            Kind kind;
            Child* child;
            std::size_t orphan;
        };
        std::vector<pollfd> fds;
        std::vector<Source> sources;
        std::vector<Child*> current;
        for (;;) {
            bool anyPolled = false;
            std::optional<SteadyClock::time_point> deadline;
            fds.clear();
            sources.clear();
            current.clear();
            fds.push_back({wakeFd.get(), POLLIN, 0});
            sources.push_back({Kind::Wake, nullptr, 0});
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    return;
                for (const auto& child : children)
                    current.push_back(child.get());
            }
            for (Child* child : current) {
                if (child->pidfd) {
                    fds.push_back({child->pidfd.get(), POLLIN, 0});
                    sources.push_back({Kind::PidFd, child, 0});
                } else {
                    anyPolled = true;
                }
                if (child->errorPipe) {
                    fds.push_back({child->errorPipe.get(), POLLIN, 0});
                    sources.push_back({Kind::ChildPipe, child, 0});
                }
                if (const auto next = nextDeadline(*child); next && (!deadline || *next < *deadline))
                    deadline = next;
            }
            for (std::size_t i = 0; i < orphanPipes.size(); ++i) {
                fds.push_back({orphanPipes[i].get(), POLLIN, 0});
                sources.push_back({Kind::OrphanPipe, nullptr, i});
            }
            int timeout = anyPolled ? 100 : -1;
            if (deadline) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now());
                const int ms = static_cast<int>(std::clamp<long long>(left.count(), 0, 60000));
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
            const int ready = poll(fds.data(), fds.size(), timeout);
            if (ready < 0 && errno != EINTR)
                return;
            std::vector<std::size_t> closedOrphans;
            for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
                if (fds[i].revents == 0)
                    continue;
                const Source& source = sources[i];
                if (source.kind == Kind::Wake) {
                    std::uint64_t count;
                    [[maybe_unused]] auto got = read(wakeFd.get(), &count, sizeof count);
                } else if (source.kind == Kind::ChildPipe) {
                    if (!drain(fds[i].fd, &source.child->errorTail, &source.child->errorDropped))
                        source.child->errorPipe.reset();
                } else if (source.kind == Kind::OrphanPipe) {
                    if (!drain(fds[i].fd, nullptr, nullptr))
                        closedOrphans.push_back(source.orphan);
                }
            }
            for (auto i = closedOrphans.rbegin(); i != closedOrphans.rend(); ++i)
                orphanPipes.erase(orphanPipes.begin() + static_cast<std::ptrdiff_t>(*i));
            enforceTimeLimits(current);
            reapFinished(current);
        }
    }

    void reapFinished(const std::vector<Child*>& current) {
        std::vector<std::pair<std::unique_ptr<Child>, int>> ended;
        for (Child* child : current) {
            int status = 0;
            const pid_t done = waitpid(child->pid, &status, WNOHANG);
            if (done != child->pid && !(done < 0 && errno == ECHILD))
                continue;
            std::lock_guard lock(mutex);
            const auto it = std::find_if(children.begin(), children.end(),
                                         [&](const auto& c) { return c.get() == child; });
            ended.emplace_back(std::move(*it), done == child->pid ? status : -1);
            children.erase(it);
        }
        std::vector<std::pair<pid_t, platform::ProcessEnd>> reports;
        for (auto& [child, status] : ended) {
            // What it wrote before it ended is in the pipe now; anything later is not its own.
            if (child->errorPipe && drain(child->errorPipe.get(), &child->errorTail, &child->errorDropped))
                orphanPipes.push_back(std::move(child->errorPipe));
            if (status == -1)
                continue;
            platform::ProcessEnd end = endOf(status);
            if (child->termSent)
                end.timedOutAfterMs = child->limitMs;
            end.errorOutput = std::move(child->errorTail);
            end.errorOutputDropped = child->errorDropped;
            reports.emplace_back(child->pid, std::move(end));
        }
        if (reports.empty())
            return;
        // Outside the reaper's lock: a spawn must never wait for an observer.
        std::lock_guard lock(observerMutex);
        if (observer != nullptr)
            for (auto& [pid, end] : reports)
                observer->processEnded(pid, std::move(end));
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
    // Standard error goes into a pipe the reaper reads: a failing command's last lines can be logged.
    // Without one the command still starts, its standard error then being the program's.
    int ends[2] = {-1, -1};
    UniqueFd readEnd;
    UniqueFd writeEnd;
    if (pipe2(ends, O_CLOEXEC) == 0) {
        readEnd.reset(ends[0]);
        writeEnd.reset(ends[1]);
        // Only the reading end: the writing end's flags are the child's.
        fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);
    }
    const SpawnDescriptors descriptors(writeEnd ? writeEnd.get() : -1);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, args[0], descriptors.get(), attributes.get(), args.data(), environ);
    writeEnd.reset();
    if (error != 0)
        return errnoCode(error);
    long long limitMs = 0;
    {
        std::lock_guard lock(observerMutex);
        if (observer != nullptr) {
            observer->processStarted(pid);
            limitMs = observer->timeLimitMs();
        }
    }
    reaper().add(pid, std::move(readEnd), limitMs);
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
