// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/ProgramRun.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quorandel::testing {
namespace {

const std::string STARTED = "watcher(s) running";
const std::string SETTINGS = "[EXECUTE_SETTINGS]\nCATCH_UP=1\nNOLOCK_WAIT_MS=0\nEXECUTE_QUEUE_DELAY=200\n";

void write(const std::string& path) {
    std::ofstream(path, std::ios::binary) << "x";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// How often each file ran.
std::map<std::string, int> runsPerFile(const std::vector<ProbeRun>& runs) {
    std::map<std::string, int> counted;
    for (const auto& run : runs)
        for (std::size_t i = 1; i < run.args.size(); ++i)
            ++counted[run.args[i]];
    return counted;
}

class CatchUpTest : public ::testing::Test {
protected:
    CatchUpTest() {
        run.writeSettings(SETTINGS);
        run.writeDefinition("in-1", in, "*", 0, 0, run.probe() + " %s");
    }
    std::string stateFile() const { return run.dataDir() + "/in-1.qd.ini.catchup"; }

    ProgramRun run;
    std::string in = run.folder("in");
};

TEST_F(CatchUpTest, FilesAddedWhileStoppedRunOnceAtTheNextStart) {
    write(in + "/there before");
    pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED, 0));
    ASSERT_EQ(run.stop(pid), 0);
    ASSERT_TRUE(std::filesystem::exists(stateFile()));

    write(in + "/a");
    write(in + "/b\nwith a line break");
    pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED, 1));
    ASSERT_TRUE(run.waitForRuns(2));
    ASSERT_EQ(run.stop(pid), 0);
    EXPECT_NE(
        run.errorOutput(1).find("in-1: catching up on files that arrived while the program was stopped"),
        std::string::npos)
        << run.errorOutput(1);

    // The catch-up of a third start finds nothing new.
    pid = run.start();
    ASSERT_TRUE(
        run.waitForOutput("in-1: catching up on files that arrived while the program was stopped", 2));
    // Its first hand-over finds nothing to run, and says nothing.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(run.stop(pid), 0);
    EXPECT_EQ(runsPerFile(run.runs()),
              (std::map<std::string, int>{{in + "/a", 1}, {in + "/b\nwith a line break", 1}}));
}

TEST_F(CatchUpTest, AfterSigkillNoFileIsLostAndNoneRunsTwice) {
    pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED, 0));
    write(in + "/ran before the kill");
    ASSERT_TRUE(run.waitForRuns(1));
    // Saved after its dispatch.
    ASSERT_TRUE(waitFor(
        [&] { return readFile(stateFile()).find("/ran%20before%20the%20kill") != std::string::npos; }));
    run.stop(pid, SIGKILL);

    write(in + "/c");
    write(in + "/d");
    pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED, 1));
    ASSERT_TRUE(run.waitForRuns(3));
    ASSERT_EQ(run.stop(pid), 0);
    EXPECT_EQ(runsPerFile(run.runs()),
              (std::map<std::string, int>{{in + "/ran before the kill", 1}, {in + "/c", 1}, {in + "/d", 1}}));
}

// Runs body in a child process with a mount namespace of its own (and, for a user other than root, a user
// namespace in which it may mount), so that it can give the program a small disk; returns what body
// returned, or "skip: <why>" where this system does not allow it.
std::string inOwnMountNamespace(const std::function<std::string()>& body) {
    const auto prepare = [] {
        const auto writeFile = [](const char* path, const std::string& text) {
            const int fd = ::open(path, O_WRONLY);
            const bool written =
                fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0)
                ::close(fd);
            return written;
        };
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (uid != 0 &&
            (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeFile("/proc/self/setgroups", "deny") ||
             !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
             !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")))
            return std::string("skip: no user namespace of its own: ") + std::strerror(errno);
        if (uid == 0 && ::unshare(CLONE_NEWNS) != 0)
            return std::string("skip: no mount namespace of its own: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("skip: the mounts cannot be made private: ") + std::strerror(errno);
        return std::string();
    };
    return runInChild(prepare, body);
}

// A full disk keeps the state from being saved after a run. Before, the older state stayed and a kill
// then made the next start run again every file that had run since; now the failed save marks the state
// as not saved, the next start says so and catches up on nothing, and no file runs twice.
TEST(CatchUpOnAFullDisk, AStateThatCouldNotBeSavedIsNotCaughtUpFrom) {
    const std::string outcome = inOwnMountNamespace([]() -> std::string {
        std::string failures;
        const auto check = [&failures](bool ok, const std::string& what) {
            if (!ok)
                failures += what + "\n";
            return ok;
        };
        // Not portable: the data folder lies under XDG_CONFIG_HOME, which becomes a small disk of its own.
        ProgramRun run(false);
        std::filesystem::create_directories(run.configHome());
        if (::mount("tmpfs", run.configHome().c_str(), "tmpfs", 0, "size=64k") != 0)
            return std::string("skip: no tmpfs: ") + std::strerror(errno);
        struct Unmount {
            std::string at;
            ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
        } unmount{run.configHome()};
        const std::string in = run.folder("in");
        run.writeSettings(SETTINGS);
        run.writeDefinition("in-1", in, "*", 0, 0, run.probe() + " %s");
        const std::string state = run.dataDir() + "/in-1.qd.ini.catchup";
        const std::string filler = run.configHome() + "/filler";

        pid_t pid = run.start();
        if (!check(run.waitForOutput(STARTED, 0), "no start: " + run.errorOutput(0)))
            return failures;
        write(in + "/a");
        check(run.waitForRuns(1), "a did not run");
        check(waitFor([&] { return readFile(state).find("/a\n") != std::string::npos; }),
              "the state was not saved after a ran: " + readFile(state));
        // The disk fills up.
        {
            std::ofstream fill(filler, std::ios::binary);
            const std::string block(4096, 'f');
            for (int i = 0; i < 64 && fill; ++i)
                fill << block << std::flush;
        }
        write(in + "/b");
        write(in + "/c");
        check(run.waitForRuns(3), "b and c did not run");
        check(run.waitForOutput("in-1: the catch-up state was not saved: Unable to write to " + state +
                                    ": No space left on device; the state file is marked as not saved",
                                0),
              "the failed save was not said: " + run.errorOutput(0));
        run.stop(pid, SIGKILL);

        std::filesystem::remove(filler);
        pid = run.start();
        check(run.waitForOutput(STARTED, 1), "no second start: " + run.errorOutput(1));
        check(run.waitForOutput("in-1: no catch-up of files that arrived while the program was stopped: " +
                                    state + " is out of date: its last save failed (No space left on device)",
                                1),
              "the second start did not say why it does not catch up: " + run.errorOutput(1));
        // The watcher runs on, from a fresh state.
        write(in + "/d");
        check(run.waitForRuns(4), "d did not run");
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        check(run.stop(pid) == 0, "the second start did not end cleanly");
        const std::map<std::string, int> expected{
            {in + "/a", 1}, {in + "/b", 1}, {in + "/c", 1}, {in + "/d", 1}};
        const auto counted = runsPerFile(run.runs());
        if (counted != expected) {
            std::string text = "runs:";
            for (const auto& [file, times] : counted)
                text += " " + file + " x" + std::to_string(times);
            check(false, text);
        }
        return failures;
    });
    if (outcome.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << outcome;
    EXPECT_EQ(outcome, "");
}

} // namespace
} // namespace quorandel::testing
