// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/ProgramRun.h"
#include "tests/support/WaitFor.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <unistd.h>

namespace quorandel::testing {
namespace {

namespace fs = std::filesystem;

// No RETRY_TIME_MS, so the program uses its own value; a 100 ms queue delay keeps dispatch quick.
const std::string kFastSettings = "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=0\nEXECUTE_QUEUE_DELAY=100\n";

// The inotify instances a process holds.
int inotifyInstances(pid_t pid) {
    // Counts the process's descriptors whose /proc link reads anon_inode:inotify, the Linux name
    // for an inotify instance.
    int count = 0;
    std::error_code error;
    // The error_code overloads make a vanished process or a descriptor closed mid-listing give a
    // lower count instead of an exception.
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code linkError;
        if (fs::read_symlink(entry.path(), linkError).string() == "anon_inode:inotify")
            ++count;
    }
    return count;
}

// Each of the 1000 definitions watches its own folder and puts its own name before the file, so a
// misrouted event would show up as a wrong name.
TEST(ScaleTest, AThousandWatchersRunOnOneInotifyInstance) {
    ProgramRun run;
    constexpr int kWatchers = 1000;
    run.writeSettings(kFastSettings);
    for (int i = 0; i < kWatchers; ++i) {
        const std::string name = "w" + std::to_string(i);
        run.writeDefinition(name, run.folder(name), "*.txt", 0, 0, run.probe() + " " + name + " %s");
    }
    const pid_t pid = run.start();
    // Instance 0 and 120 s: loading a thousand watchers can take long.
    ASSERT_TRUE(run.waitForOutput(std::to_string(kWatchers) + " watcher(s) running", 0, 120))
        << run.errorOutput();
    EXPECT_EQ(inotifyInstances(pid), 1);

    // Each file runs its own watcher's command, and no other.
    const std::vector<int> targets{0, 499, kWatchers - 1};
    // The first, a middle and the last watcher.
    for (const int target : targets) {
        const std::string name = "w" + std::to_string(target);
        std::ofstream(run.dir().str() + "/" + name + "/" + name + ".txt") << "x";
    }
    ASSERT_TRUE(run.waitForRuns(targets.size(), 60)) << run.errorOutput();
    std::set<std::vector<std::string>> got;
    for (const auto& probeRun : run.runs())
        got.insert({probeRun.args.begin() + 1, probeRun.args.end()});
    std::set<std::vector<std::string>> expected;
    for (const int target : targets) {
        const std::string name = "w" + std::to_string(target);
        expected.insert({name, run.dir().str() + "/" + name + "/" + name + ".txt"});
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(run.stop(pid), 0);
}

// A lowered watch limit in a private user namespace, where the system refuses real watches.
TEST(ScaleTest, WatchersPastTheWatchLimitAreNotCountedAsRunningAndSayWhy) {
    // Probes whether a user namespace can be made and its watch limit lowered, and skips the test
    // where either fails.
    if (std::system("unshare -U -r sh -c 'echo 2 > /proc/sys/user/max_inotify_watches' 2>/dev/null") != 0)
        GTEST_SKIP() << "no private user namespace with its own inotify limits here";
    ProgramRun run;
    // Words after the -c script become $0 and $@, so the script lowers the limit to 2 and then
    // execs the program with its arguments; unshare without --fork and exec keep one process, so
    // start() returns the program's own pid.
    run.launcher = {"unshare", "-U", "-r",
                    "sh",      "-c", "echo 2 > /proc/sys/user/max_inotify_watches && exec \"$0\" \"$@\""};
    run.writeSettings(kFastSettings);
    for (const char* name : {"a", "b", "c"})
        run.writeDefinition(name, run.folder(name), "*.txt", 0, 0, run.probe() + " %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput("watcher(s) running")) << run.errorOutput();
    const std::string output = run.errorOutput();
    // Three definitions against a limit of 2: two run and the third reports the limit.
    EXPECT_NE(output.find("2 watcher(s) running"), std::string::npos) << output;
    EXPECT_NE(
        output.find("): this user watches too many folders; raise the limit fs.inotify.max_user_watches"),
        std::string::npos)
        << output;
    EXPECT_EQ(run.stop(pid), 0);
}

} // namespace
} // namespace quorandel::testing
