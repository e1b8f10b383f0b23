// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/FileUnlock.h"
#include "platform/Backend.h"
#include "platform/linux/FileLockProbe.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorandel {
namespace {

// Time moves only when the wait sleeps. Each sleep is recorded in milliseconds and advances
// current by exactly that amount, so a case can count the wait's steps without any real delay.
class ManualClock final : public platform::Clock {
public:
    time_point current{};
    std::vector<long long> sleeps;
    time_point now() override { return current; }
    void sleepFor(std::chrono::milliseconds duration) override {
        sleeps.push_back(duration.count());
        current += duration;
    }
};

// Every isLocked call counts as one attempt and reports the file held for the first lockedAttempts
// of them. exists and stamp read the same counter, so all three answers follow the same script.
class ScriptedLocks final : public platform::FileLocks {
public:
    int lockedAttempts = 0;
    int attempts = 0;
    int goneAfter = -1;       // attempts after which the file is gone; -1: never
    int changingAttempts = 0; // attempts during which its writer keeps changing it
    bool isLocked(const std::string& path) override {
        EXPECT_EQ(path, "/w/a.jpg");
        return attempts++ < lockedAttempts;
    }
    // With goneAfter 0 the file is missing from the start. With goneAfter 3 it is missing once the
    // third attempt has been made.
    bool exists(const std::string&) override { return goneAfter < 0 || attempts < goneAfter; }
    // The stamp's first field follows the attempt count until changingAttempts and then stays put.
    // With changingAttempts 2 it reads 1 after the first attempt and 2 from the second onward, so
    // the file looks changed early in the wait and still afterwards.
    Stamp stamp(const std::string&) override { return {std::min(attempts, changingAttempts), 0}; }
};

// Read with 100 ms steps, the cases show each attempt followed by a sleep until the clock reaches
// the limit. For limit 250 that is attempts at 0, 100 and 200, then a sleep to 300 and HeldIdle. A
// limit of 0 or less makes no attempt and answers Unlocked. The Gone cases show that each attempt
// asks isLocked before exists.
TEST(UnlockWaitTest, AttemptsAndStepsFollowTheLimit) {
    const struct {
        long long limit;
        int lockedAttempts;
        int attempts;
        std::size_t steps;
        UnlockWait result;
        int goneAfter = -1;
        int changingAttempts = 0;
    } cases[] = {
        {0, 100, 0, 0, UnlockWait::Unlocked},
        {-300, 100, 0, 0, UnlockWait::Unlocked},
        {250, 100, 3, 3, UnlockWait::HeldIdle},
        {100, 100, 1, 1, UnlockWait::HeldIdle},
        {101, 100, 2, 2, UnlockWait::HeldIdle},
        {2000, 0, 1, 0, UnlockWait::Unlocked},
        {2000, 2, 3, 2, UnlockWait::Unlocked},
        {300, 3, 3, 3, UnlockWait::HeldIdle},
        // A file that is gone ends the wait at once: no step is spent on it.
        {2000, 100, 1, 0, UnlockWait::Gone, 0},
        {2000, 100, 3, 2, UnlockWait::Gone, 3},
        {200, 100, 2, 1, UnlockWait::Gone, 2},
        // Changed during the wait, by a writer that still holds it: not finished.
        {300, 100, 3, 3, UnlockWait::StillWriting, -1, 2},
        {300, 100, 3, 3, UnlockWait::StillWriting, -1, 3},
        // Changed, then closed: done.
        {2000, 4, 5, 4, UnlockWait::Unlocked, -1, 3},
    };
    // Each case gets a fresh clock and script, so no attempt or sleep carries over. The limit
    // streamed after each check names the failing case.
    for (const auto& c : cases) {
        ManualClock clock;
        ScriptedLocks locks;
        locks.lockedAttempts = c.lockedAttempts;
        locks.goneAfter = c.goneAfter;
        locks.changingAttempts = c.changingAttempts;
        EXPECT_EQ(waitForFileUnlock("/w/a.jpg", c.limit, locks, clock), c.result) << c.limit;
        EXPECT_EQ(locks.attempts, c.attempts) << c.limit;
        EXPECT_EQ(clock.sleeps, std::vector<long long>(c.steps, 100)) << c.limit;
    }
}

// Held files are waited for side by side: ten of them cost one limit, not ten; each ends on its own.
TEST(UnlockWaitTest, TheFilesOfADispatchAreWaitedForSideBySide) {
    class HeldFiles final : public platform::FileLocks {
    public:
        std::map<std::string, int> lockedAttempts; // attempts during which each file is held
        std::map<std::string, int> attempts;
        bool isLocked(const std::string& path) override { return attempts[path]++ < lockedAttempts[path]; }
        bool exists(const std::string&) override { return true; }
    };
    HeldFiles locks;
    std::vector<std::string> paths;
    for (int i = 0; i < 10; ++i) {
        paths.push_back("/w/" + std::to_string(i));
        locks.lockedAttempts[paths.back()] = 100;
    }
    // /w/3 is held for four attempts only, so the fifth finds it free while the other nine stay
    // held for the whole limit.
    locks.lockedAttempts["/w/3"] = 4;
    ManualClock clock;
    const auto results = waitForFilesUnlock(paths, 2000, locks, clock);
    // Twenty sleeps in all for a 2000 ms limit: each step is shared by one round of attempts over
    // every file still waiting, rather than twenty steps per file.
    EXPECT_EQ(clock.sleeps, std::vector<long long>(20, 100));
    std::vector<UnlockWait> expected(10, UnlockWait::HeldIdle);
    expected[3] = UnlockWait::Unlocked;
    EXPECT_EQ(results, expected);
    // Exactly five attempts: after its first free answer, /w/3 takes no part in the remaining
    // rounds.
    EXPECT_EQ(locks.attempts["/w/3"], 5);
}

// This uses the real probe and the default clock with a ten-minute limit, so the test only
// finishes in time if a missing file ends the wait at once.
TEST(UnlockWaitTest, AMissingFileIsNotWaitedFor) {
    testing::TempDir dir;
    const auto probe = platform::makeFileLocks();
    std::atomic<int> result{-1};
    std::thread waiting([&] {
        result = static_cast<int>(waitForFileUnlock(dir.str() + "/renamed-away.tmp", 600000, *probe));
    });
    EXPECT_TRUE(testing::waitFor([&] { return result.load() != -1; })) << "waited for a file that is gone";
    waiting.join();
    EXPECT_EQ(result, static_cast<int>(UnlockWait::Gone));
    EXPECT_FALSE(probe->exists(dir.str() + "/renamed-away.tmp"));
    EXPECT_TRUE(probe->exists(dir.write("here")));
}

// Another process that holds the file in some way until it is killed.
class Holder {
public:
    // Reader opens the file read-only and takes no lock. Writer opens it write-only. Flock opens
    // it read-only and takes an exclusive flock. RecordLock opens it write-only and takes a write
    // record lock.
    enum Kind { Reader, Writer, Flock, RecordLock };

    Holder(const std::string& path, Kind kind) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // RecordLock needs a descriptor open for writing, because fcntl refuses an F_WRLCK on
            // a read-only one.
            const int fd = open(path.c_str(), kind == Writer || kind == RecordLock ? O_WRONLY : O_RDONLY);
            if (kind == Flock)
                flock(fd, LOCK_EX);
            if (kind == RecordLock) {
                // Zeroed l_start and l_len cover the file from its start to its end, however long
                // it grows.
                struct flock lock {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                fcntl(fd, F_SETLK, &lock);
            }
            // The byte tells the parent that the file is now open and locked. The child then
            // sleeps until it is killed.
            [[maybe_unused]] auto written = write(ready[1], "x", 1);
            for (;;)
                pause();
        }
        // The parent closes its copy of the write end so that its read gets end-of-file, instead
        // of blocking forever, if the child exits before it writes.
        close(ready[1]);
        char byte;
        [[maybe_unused]] auto got = read(ready[0], &byte, 1);
        close(ready[0]);
    }
    ~Holder() { release(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // SIGKILL followed by waitpid reaps the child, so its descriptors and locks are gone when this
    // returns. Setting pid_ to -1 makes the destructor's later call do nothing.
    void release() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

TEST(UnlockWaitTest, ProbeSeesWritersAndLocksOfOtherProcesses) {
    testing::TempDir dir;
    const auto path = dir.write("photo.jpg", "data");
    platform_linux::FileLockProbe probe;
    EXPECT_FALSE(probe.isLocked(path));
    // A file that does not exist counts as locked to this probe.
    EXPECT_TRUE(probe.isLocked(dir.str() + "/missing.jpg"));
    for (auto kind : {Holder::Writer, Holder::Flock, Holder::RecordLock}) {
        Holder holder(path, kind);
        EXPECT_TRUE(probe.isLocked(path)) << kind;
        // Expected true for the two holders that opened the file write-only and false for Flock,
        // whose descriptor is read-only. isLocked above still reports the flock.
        EXPECT_EQ(platform_linux::openForWritingInProc(path), kind != Holder::Flock) << kind;
        holder.release();
        EXPECT_FALSE(probe.isLocked(path)) << kind;
        EXPECT_FALSE(platform_linux::openForWritingInProc(path)) << kind;
    }
    // Readers do not hold anything up.
    Holder reader(path, Holder::Reader);
    EXPECT_FALSE(probe.isLocked(path));
}

// A writer that keeps adding to the file it holds is at work; one that holds it and does nothing is not.
TEST(UnlockWaitTest, AWriterThatKeepsWritingIsToldFromOneThatHoldsTheFileIdle) {
    testing::TempDir dir;
    const auto path = dir.write("download.part", "start");
    const auto probe = platform::makeFileLocks();
    {
        Holder idle(path, Holder::Writer);
        // The holder keeps the file open for writing but never changes it, so the 300 ms wait ends
        // as HeldIdle.
        EXPECT_EQ(waitForFileUnlock(path, 300, *probe), UnlockWait::HeldIdle);
    }
    // The child appends five bytes every 50 ms for about five seconds. That outlasts the 500 ms
    // wait, so the wait sees the file change while it is held.
    const pid_t writer = fork();
    if (writer == 0) {
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        for (int i = 0; i < 100; ++i) {
            [[maybe_unused]] auto written = write(fd, "chunk", 5);
            usleep(50000);
        }
        _exit(0);
    }
    // This waits until the child has the file open; otherwise the wait could start before it and
    // find the file free.
    EXPECT_TRUE(testing::waitFor([&] { return probe->isLocked(path); }));
    EXPECT_EQ(waitForFileUnlock(path, 500, *probe), UnlockWait::StillWriting);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    // Once the writer is killed and reaped, nobody holds the file and the wait answers Unlocked.
    EXPECT_EQ(waitForFileUnlock(path, 500, *probe), UnlockWait::Unlocked);
}

TEST(UnlockWaitTest, WaitEndsWhenTheWriterCloses) {
    testing::TempDir dir;
    const auto path = dir.write("movie.mkv", "partial");
    Holder writer(path, Holder::Writer);
    const auto probe = platform::makeFileLocks();
    std::atomic<bool> done{false};
    std::thread waiting([&] {
        waitForFileUnlock(path, 600000, *probe);
        done = true;
    });
    // After 300 ms of a ten-minute limit the wait must still be running, because the writer is
    // alive.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(done) << "returned while the writer still had the file open";
    writer.release();
    EXPECT_TRUE(testing::waitFor([&] { return done.load(); }));
    waiting.join();
}

} // namespace
} // namespace quorandel
