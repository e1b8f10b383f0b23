// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/ProgramRun.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

namespace quorandel::testing {
namespace {

const std::string STARTED = "watcher(s) running";

std::string settings(const std::string& extra = {}) {
    return "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=2000\nEXECUTE_QUEUE_DELAY=100\nRETRY_TIME_MS=30000\n" + extra;
}

void write(const std::string& path) {
    std::ofstream(path, std::ios::binary) << "x";
}

// A file system mounted for the test, unmounted however the test ends.
class Mount {
public:
    bool tmpfs(const std::string& at) {
        at_ = at;
        mounted_ = ::mount("none", at.c_str(), "tmpfs", 0, "size=1m") == 0;
        return mounted_;
    }
    // A FUSE loopback of source at at: what is written into source shows through at, but inotify on at
    // never hears of it, as with a share another machine writes to.
    bool loopback(const std::string& source, const std::string& at) {
        at_ = at;
        fuse_ = true;
        mounted_ = std::system(("bindfs '" + source + "' '" + at + "' 2>/dev/null").c_str()) == 0;
        return mounted_;
    }
    void unmount() {
        if (!mounted_)
            return;
        mounted_ = false;
        if (fuse_)
            std::system(("fusermount -u '" + at_ + "' 2>/dev/null || umount -l '" + at_ + "'").c_str());
        else
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    ~Mount() { unmount(); }

private:
    std::string at_;
    bool mounted_ = false;
    bool fuse_ = false;
};

std::vector<std::string> ranOn(const ProgramRun& run) {
    std::vector<std::string> files;
    for (const auto& r : run.runs())
        files.insert(files.end(), r.args.begin() + 1, r.args.end());
    return files;
}

// A hand-over that takes a fresh snapshot makes the files written before it part of it, and no line says
// when it came: files "<prefix>N.txt" are written until one runs. Returns how many ran (0: none did).
std::size_t writeUntilOneRuns(const ProgramRun& run, const std::string& prefix) {
    int written = 0;
    if (!waitFor([&] {
            write(prefix + std::to_string(++written) + ".txt");
            return run.waitForRuns(1, 1);
        }))
        return 0;
    // A file written just before the one that ran may still be on its way.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return run.runs().size();
}

// The boot-order case: a disk or share mounted over the watched folder after the start. The watch must
// follow it onto the new file system; what the new file system already holds is its snapshot; a disk
// unmounted and mounted again brings its own snapshot back.
TEST(MountTest, AFileSystemMountedOverTheFolderIsWatched) {
    ProgramRun run;
    const std::string in = run.folder("in");
    run.writeSettings(settings());
    run.writeDefinition("in-1", in, "*", 0, 0, run.probe() + " %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    Mount disk;
    if (!disk.tmpfs(in))
        GTEST_SKIP() << "mounting needs root";
    const std::string notice = "in-1: The folder lies on another file system now: " + in + "/";
    ASSERT_TRUE(run.waitForOutput(notice)) << run.errorOutput();
    // The hand-over after the notice takes the new file system's snapshot.
    const std::size_t onDisk = writeUntilOneRuns(run, in + "/on-the-disk-");
    ASSERT_GT(onDisk, 0u) << run.errorOutput();
    for (const std::string& file : ranOn(run))
        EXPECT_EQ(file.rfind(in + "/on-the-disk-", 0), 0u) << file;
    disk.unmount();
    write(in + "/underneath.txt");
    ASSERT_TRUE(run.waitForRuns(onDisk + 1)) << run.errorOutput();
    EXPECT_EQ(ranOn(run).back(), in + "/underneath.txt");
    EXPECT_EQ(run.stop(pid), 0);
}

// A watched folder given as a symbolic link that is pointed elsewhere: followed as a folder that went
// away and came back elsewhere, with the same snapshot rule as a mount.
TEST(MountTest, AWatchedLinkPointedElsewhereIsFollowed) {
    ProgramRun run;
    const std::string a = run.folder("a");
    const std::string b = run.folder("b");
    write(b + "/already-there.txt");
    const std::string link = run.dir().str() + "/link";
    const auto pointAt = [&](const std::string& target) {
        std::filesystem::create_directory_symlink(target, link + ".new");
        std::filesystem::rename(link + ".new", link);
    };
    pointAt(a);
    run.writeSettings(settings());
    run.writeDefinition("in-1", link, "*", 0, 0, run.probe() + " %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));

    pointAt(b);
    const std::string notice =
        "in-1: The folder's link points elsewhere now: " + std::filesystem::canonical(b).string();
    ASSERT_TRUE(run.waitForOutput(notice)) << run.errorOutput();
    // The hand-over after the notice takes what the folder holds.
    const std::size_t onB = writeUntilOneRuns(run, b + "/new-there-");
    ASSERT_GT(onB, 0u) << run.errorOutput();
    for (const std::string& file : ranOn(run))
        EXPECT_EQ(file.rfind(link + "/new-there-", 0), 0u) << file;
    write(a + "/added-meanwhile.txt");

    pointAt(a);
    ASSERT_TRUE(run.waitForRuns(onB + 1)) << run.errorOutput();
    EXPECT_EQ(ranOn(run).back(), link + "/added-meanwhile.txt");
    EXPECT_NE(run.errorOutput().find("in-1: The folder's link points elsewhere now: " +
                                     std::filesystem::canonical(a).string()),
              std::string::npos);
    EXPECT_EQ(run.stop(pid), 0);
}

TEST(MountTest, AFolderOnANetworkFileSystemIsPolledAndOtherMachinesFilesRunOnce) {
    if (std::system("command -v bindfs >/dev/null") != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "needs bindfs and /dev/fuse";
    ProgramRun run;
    const std::string behind = run.folder("share");
    const std::string in = run.folder("mounted");
    Mount share;
    ASSERT_TRUE(share.loopback(behind, in));
    run.writeSettings(settings("POLL_INTERVAL_MS=300\n"));
    run.writeDefinition("in-1", in, "*.txt", 0, 0, run.probe() + " %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    EXPECT_TRUE(run.waitForOutput("in-1: polled every 300 ms (network file system)"));
    // Written by "another machine": behind the mount, where this program's inotify watch cannot see it.
    write(behind + "/from-elsewhere.txt");
    ASSERT_TRUE(run.waitForRuns(1)) << run.errorOutput();
    // Several polls later it still ran once.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(ranOn(run), std::vector<std::string>{in + "/from-elsewhere.txt"});
    EXPECT_EQ(run.stop(pid), 0);
}

} // namespace
} // namespace quorandel::testing
