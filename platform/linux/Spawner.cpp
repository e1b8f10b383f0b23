// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/epoll.h>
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
        // Opened once: each start only duplicates it.
        static const UniqueFd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        posix_spawn_file_actions_init(&actions_);
        if (devNull)
            posix_spawn_file_actions_adddup2(&actions_, devNull.get(), 0);
        else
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

platform::ProcessEnd endOf(const siginfo_t& info) {
    platform::ProcessEnd end;
    end.signalled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
    end.code = info.si_status;
    return end;
}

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
// blocks on a full pipe, and stops those that run past their time limit. Starts register with its
// epoll set directly: a start never waits for the reaper thread, nor wakes it.
struct Spawner::Reaper {
    struct Child;
    struct Orphan;
    // What an epoll event is about.
    struct Source {
        enum class Kind { Wake, PidFd, ChildPipe, OrphanPipe } kind;
        Child* child = nullptr;
        Orphan* orphan = nullptr;
    };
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
        // Ended and reported, but left unreaped until SIGKILL has gone to its group.
        bool heldUntilKill = false;
        Source pidSource{Source::Kind::PidFd, this, nullptr};
        Source pipeSource{Source::Kind::ChildPipe, this, nullptr};
    };
    // The standard error pipe of an ended child that something it started still holds: drained until
    // the last writer closes it, never closed under it (a closed pipe would kill it with SIGPIPE).
    struct Orphan {
        UniqueFd pipe;
        Source source{Source::Kind::OrphanPipe, nullptr, this};
    };

    mutable std::mutex mutex;
    // Added by starting threads; removed only by the reaper thread, which alone touches a Child's
    // members after it is added.
    std::vector<std::unique_ptr<Child>> children;
    bool stopping = false;
    bool anyWithoutPidFd = false;
    UniqueFd epollFd;
    UniqueFd wakeFd;
    Source wakeSource{Source::Kind::Wake, nullptr, nullptr};
    std::vector<std::unique_ptr<Orphan>> orphans;
    std::array<char, 65536> buffer{};
    std::thread thread;

    Reaper() {
        epollFd.reset(epoll_create1(EPOLL_CLOEXEC));
        wakeFd.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        watch(wakeFd.get(), &wakeSource);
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

    void watch(int fd, Source* source) const {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.ptr = source;
        epoll_ctl(epollFd.get(), EPOLL_CTL_ADD, fd, &event);
    }

    // Before a descriptor closes: a child being started may hold a copy of it for a moment, which would
    // keep it in the set, with its source gone.
    void unwatch(const UniqueFd& fd) const {
        if (fd)
            epoll_ctl(epollFd.get(), EPOLL_CTL_DEL, fd.get(), nullptr);
    }

    void wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = write(wakeFd.get(), &one, sizeof one);
    }

    void add(pid_t pid, UniqueFd errorPipe, long long limitMs) {
        auto made = std::make_unique<Child>();
        Child* child = made.get();
        child->pid = pid;
        child->pidfd = openPidFd(pid);
        child->errorPipe = std::move(errorPipe);
        child->limitMs = limitMs;
        if (limitMs > 0)
            child->termAt = SteadyClock::now() + std::chrono::milliseconds(limitMs);
        const bool polled = !child->pidfd;
        {
            std::lock_guard lock(mutex);
            children.push_back(std::move(made));
            anyWithoutPidFd = anyWithoutPidFd || polled;
        }
        // Listed first, so that the reaper knows the child before any of its events arrive.
        if (child->pidfd)
            watch(child->pidfd.get(), &child->pidSource);
        if (child->errorPipe)
            watch(child->errorPipe.get(), &child->pipeSource);
        // Only a new deadline or a child to poll changes how long the reaper may sleep.
        if (limitMs > 0 || polled)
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
            // The child is not reaped yet (see reapFinished), so its pid, and with it the id of its
            // process group, cannot have gone to another process: both signals reach only the command.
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
        std::vector<Child*> current;
        std::array<epoll_event, 64> events{};
        for (;;) {
            bool polled = false;
            std::optional<SteadyClock::time_point> deadline;
            current.clear();
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    return;
                polled = anyWithoutPidFd;
                for (const auto& child : children)
                    current.push_back(child.get());
            }
            for (Child* child : current)
                if (const auto next = nextDeadline(*child); next && (!deadline || *next < *deadline))
                    deadline = next;
            int timeout = polled ? 100 : -1;
            if (deadline) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(*deadline - SteadyClock::now());
                const int ms = static_cast<int>(std::clamp<long long>(left.count(), 0, 60000));
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
            const int ready =
                epoll_wait(epollFd.get(), events.data(), static_cast<int>(events.size()), timeout);
            if (ready < 0 && errno != EINTR)
                return;
            std::vector<Orphan*> closedOrphans;
            for (int i = 0; i < ready; ++i) {
                const Source& source = *static_cast<Source*>(events[static_cast<std::size_t>(i)].data.ptr);
                if (source.kind == Source::Kind::Wake) {
                    std::uint64_t count;
                    [[maybe_unused]] auto got = read(wakeFd.get(), &count, sizeof count);
                } else if (source.kind == Source::Kind::ChildPipe) {
                    Child& child = *source.child;
                    if (child.errorPipe &&
                        !drain(child.errorPipe.get(), &child.errorTail, &child.errorDropped)) {
                        unwatch(child.errorPipe);
                        child.errorPipe.reset();
                    }
                } else if (source.kind == Source::Kind::OrphanPipe) {
                    if (!drain(source.orphan->pipe.get(), nullptr, nullptr))
                        closedOrphans.push_back(source.orphan);
                }
            }
            for (Orphan* orphan : closedOrphans) {
                unwatch(orphan->pipe);
                orphans.erase(std::find_if(orphans.begin(), orphans.end(),
                                           [&](const auto& o) { return o.get() == orphan; }));
            }
            // Re-listed: children started since the list was taken are reaped too.
            current.clear();
            {
                std::lock_guard lock(mutex);
                for (const auto& child : children)
                    current.push_back(child.get());
            }
            enforceTimeLimits(current);
            reapFinished(current);
        }
    }

    // A command stopped for its time limit may leave processes in its group that ignore SIGTERM. Its
    // leader is therefore reaped only once SIGKILL has gone to the group: until then it stays a
    // zombie, which keeps its pid, and so the group id, from being given to another process. Its end
    // is reported at once all the same, so its slot is not held for the grace period.
    void reapFinished(const std::vector<Child*>& current) {
        std::vector<std::pair<pid_t, platform::ProcessEnd>> reports;
        for (Child* child : current) {
            if (child->termSent && !child->killSent && !child->heldUntilKill)
                holdIfEnded(*child, reports);
            if (child->termSent && !child->killSent)
                continue;
            int status = 0;
            const pid_t done = waitpid(child->pid, &status, WNOHANG);
            if (done != child->pid && !(done < 0 && errno == ECHILD))
                continue;
            std::unique_ptr<Child> ended;
            {
                std::lock_guard lock(mutex);
                const auto it = std::find_if(children.begin(), children.end(),
                                             [&](const auto& c) { return c.get() == child; });
                ended = std::move(*it);
                children.erase(it);
                anyWithoutPidFd =
                    std::any_of(children.begin(), children.end(), [](const auto& c) { return !c->pidfd; });
            }
            if (ended->heldUntilKill || done != child->pid) {
                settle(*ended);
                continue;
            }
            reports.emplace_back(ended->pid, settle(*ended, endOf(status)));
        }
        if (reports.empty())
            return;
        // Outside the reaper's lock: a spawn must never wait for an observer.
        std::lock_guard lock(observerMutex);
        if (observer != nullptr)
            for (auto& [pid, end] : reports)
                observer->processEnded(pid, std::move(end));
    }

    // A child past its time limit that has ended: reported, and kept a zombie until the kill.
    void holdIfEnded(Child& child, std::vector<std::pair<pid_t, platform::ProcessEnd>>& reports) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            // Reaped by someone else: its group id may be another's by now, so it gets no kill.
            if (errno == ECHILD)
                child.killSent = true;
            return;
        }
        if (info.si_pid != child.pid)
            return;
        child.heldUntilKill = true;
        // settle leaves the pidfd out of the set: a zombie's stays readable. The kill's deadline wakes
        // the reaper instead.
        reports.emplace_back(child.pid, settle(child, endOf(info)));
    }

    // Lets go of an ended child's descriptors and completes what its end reports.
    platform::ProcessEnd settle(Child& child, platform::ProcessEnd end = {}) {
        unwatch(child.pidfd);
        // What it wrote before it ended is in the pipe now; anything later is not its own.
        if (child.errorPipe && !drain(child.errorPipe.get(), &child.errorTail, &child.errorDropped)) {
            unwatch(child.errorPipe);
            child.errorPipe.reset();
        } else if (child.errorPipe) {
            auto orphan = std::make_unique<Orphan>();
            orphan->pipe = std::move(child.errorPipe);
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.ptr = &orphan->source;
            epoll_ctl(epollFd.get(), EPOLL_CTL_MOD, orphan->pipe.get(), &event);
            orphans.push_back(std::move(orphan));
        }
        if (child.termSent)
            end.timedOutAfterMs = child.limitMs;
        end.errorOutput = std::move(child.errorTail);
        end.errorOutputDropped = child.errorDropped;
        return end;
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
