// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/Spawner.h"

#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace quorandel {
namespace {

// Records how each process ended, by pid.
class RecordingObserver final : public platform::ProcessObserver {
public:
    explicit RecordingObserver(long long limitMs = 0) : limitMs_(limitMs) {
        platform_linux::Spawner::setObserver(this);
    }
    ~RecordingObserver() override { platform_linux::Spawner::setObserver(nullptr); }

    void processStarted(long long pid) override {
        std::lock_guard lock(mutex_);
        started_.push_back(pid);
    }
    void processEnded(long long pid, platform::ProcessEnd end) override {
        std::lock_guard lock(mutex_);
        ended_[pid] = std::move(end);
    }
    long long timeLimitMs() const override { return limitMs_; }

    // Starts sh -c script and waits for its end.
    platform::ProcessEnd run(platform_linux::Spawner& spawner, const std::string& script) {
        const std::size_t before = startedCount();
        EXPECT_TRUE(spawner.spawn({"/bin/sh", "-c", script}).ok()) << script;
        EXPECT_EQ(startedCount(), before + 1);
        const long long pid = lastStarted();
        EXPECT_TRUE(testing::waitFor([&] { return ended(pid); }, std::chrono::seconds(30))) << script;
        std::lock_guard lock(mutex_);
        return ended_[pid];
    }

    long long lastStarted() {
        std::lock_guard lock(mutex_);
        return started_.back();
    }

private:
    std::size_t startedCount() {
        std::lock_guard lock(mutex_);
        return started_.size();
    }
    bool ended(long long pid) {
        std::lock_guard lock(mutex_);
        return ended_.count(pid) != 0;
    }

    long long limitMs_;
    std::mutex mutex_;
    std::vector<long long> started_;
    std::map<long long, platform::ProcessEnd> ended_;
};

// The program's own input stands for a terminal: a pipe nobody writes to.
class OwnInputIsAPipe {
public:
    OwnInputIsAPipe() {
        EXPECT_EQ(pipe(ends_), 0);
        saved_ = dup(0);
        dup2(ends_[0], 0);
    }
    ~OwnInputIsAPipe() {
        dup2(saved_, 0);
        close(saved_);
        close(ends_[0]);
        close(ends_[1]);
    }

private:
    int ends_[2] = {-1, -1};
    int saved_ = -1;
};

TEST(SpawnerTest, ACommandReadsDevNullAndItsStandardErrorReachesTheObserver) {
    platform_linux::Spawner spawner;
    RecordingObserver observer;
    const OwnInputIsAPipe input;
    // A command that reads its input ends at once instead of waiting for what never comes.
    const auto end = observer.run(spawner, "cat; readlink /proc/self/fd/0 >&2; printf 'x\\ty' >&2; exit 4");
    EXPECT_FALSE(end.signalled);
    EXPECT_EQ(end.code, 4);
    EXPECT_EQ(end.errorOutput, "/dev/null\nx\ty");
    EXPECT_EQ(end.errorOutputDropped, 0u);
}

TEST(SpawnerTest, OnlyTheLastBytesOfALargeStandardErrorAreKept) {
    platform_linux::Spawner spawner;
    RecordingObserver observer;
    const auto end =
        observer.run(spawner, "head -c 3000000 /dev/zero | tr '\\0' x >&2; echo last >&2; exit 2");
    EXPECT_EQ(end.code, 2);
    ASSERT_EQ(end.errorOutput.size(), platform::kErrorOutputKept);
    EXPECT_EQ(end.errorOutput.substr(end.errorOutput.size() - 6), "xlast\n");
    EXPECT_EQ(end.errorOutputDropped, 3000005u - platform::kErrorOutputKept);
}

// The end is reported when the command ends; what it left running keeps a working standard error (a
// closed pipe would kill it with SIGPIPE).
TEST(SpawnerTest, WhatACommandLeavesRunningMayStillWriteToItsStandardError) {
    testing::TempDir dir;
    const std::string done = dir.str() + "/done";
    platform_linux::Spawner spawner;
    RecordingObserver observer;
    const auto end =
        observer.run(spawner, "echo early >&2; (sleep 1; head -c 200000 /dev/zero >&2 && echo ok > '" + done +
                                  "') & exit 3");
    EXPECT_EQ(end.code, 3);
    EXPECT_EQ(end.errorOutput, "early\n");
    EXPECT_TRUE(testing::waitFor([&] { return std::filesystem::exists(done); }));
}

// The members of a process group that have not ended (a zombie has).
int liveMembersOf(long long group) {
    int live = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid pgrp ...; comm may hold blanks and parentheses.
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        char state = 0;
        long long parent = 0, pgrp = 0;
        if (rest >> state >> parent >> pgrp && pgrp == group && state != 'Z')
            ++live;
    }
    return live;
}

// A time-out ends the whole command: SIGTERM for the process group at the limit, and SIGKILL later for
// what ignores it, with the rest of its group, also when the command itself ended at SIGTERM.
TEST(SpawnerTest, NothingOfACommandPastItsTimeLimitOutlivesIt) {
    platform_linux::Spawner spawner;
    RecordingObserver observer(200);
    const struct {
        std::string script;
        int signal;
    } cases[] = {
        {"sleep 60", SIGTERM},
        {"trap '' TERM; sleep 60; sleep 60", SIGKILL},
        {"trap '' TERM; sleep 60 & trap - TERM; wait", SIGTERM},
        {"trap '' TERM; sleep 60 & sleep 60 & wait", SIGKILL},
    };
    for (const auto& c : cases) {
        const auto end = observer.run(spawner, c.script);
        EXPECT_TRUE(end.signalled) << c.script;
        EXPECT_EQ(end.code, c.signal) << c.script;
        EXPECT_EQ(end.timedOutAfterMs, 200) << c.script;
        const long long group = observer.lastStarted();
        EXPECT_TRUE(testing::waitFor([&] { return liveMembersOf(group) == 0; }, std::chrono::seconds(30)))
            << c.script;
    }
    // Within its limit a command ends as it would.
    const auto quick = observer.run(spawner, "exit 0");
    EXPECT_FALSE(quick.signalled);
    EXPECT_EQ(quick.timedOutAfterMs, 0);
    EXPECT_TRUE(testing::waitFor([&] { return spawner.running() == 0; }, std::chrono::seconds(30)));
}

} // namespace
} // namespace quorandel
