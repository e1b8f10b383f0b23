// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/BatchSplit.h"
#include "pipeline/CommandLauncher.h"
#include "pipeline/FormatCommand.h"
#include "platform/linux/GioShell.h"
#include "tests/support/LaunchCorpus.h"
#include "tests/support/ProbeLog.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace quorandel {
namespace {

using Words = std::vector<std::string>;

class LaunchProcessTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    // The probe program appends one record per run to this log; each record holds its arguments,
    // ids and open descriptors.
    testing::LaunchProbeOutput out{dir.str() + "/probe.log"};
    platform_linux::GioShell shell;

    // Waits for count records and returns their arguments after argv[0], sorted (children run in parallel).
    std::vector<Words> awaitRuns(std::size_t count) {
        // Counting with >= lets awaitRuns return once enough records exist. argv[0] is dropped
        // below because only the arguments matter.
        EXPECT_TRUE(testing::waitFor([&] { return testing::readProbeLog(out.file()).size() >= count; }));
        std::vector<Words> runs;
        for (const auto& run : testing::readProbeLog(out.file()))
            runs.emplace_back(run.args.begin() + 1, run.args.end());
        // Sorting makes the comparison independent of the order in which parallel children
        // finished.
        std::sort(runs.begin(), runs.end());
        // Removing the log lets the next call in a loop count from zero.
        std::remove(out.file().c_str());
        return runs;
    }
};

TEST_F(LaunchProcessTest, HostileNamesReachTheProgramByteForByte) {
    const std::string probe = QUORANDEL_PROBE;
    // The folder name holds a blank, so any splitting on spaces would show up in the probe's
    // arguments.
    const std::string folder = dir.str() + "/sub dir/";
    for (const auto& name : testing::hostileFileNames()) {
        const std::string path = folder + name;
        for (const std::string& command :
             {probe + " %s", probe + " \"%s\" --", probe + " '%s' --", probe + " x%fny \"%fp\""})
            ASSERT_TRUE(executeCommand(shell, 0, commandWords(command, path))) << command;
        // Each unquoted, double-quoted and single-quoted %s delivers the whole path as one
        // argument. Per the fourth expectation, %fn gives the file name and %fp the folder with
        // its trailing slash.
        std::vector<Words> expected{{path}, {path, "--"}, {path, "--"}, {"x" + name + "y", folder}};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(awaitRuns(4), expected) << name;
    }
}

TEST_F(LaunchProcessTest, BatchGivesOneArgumentPerFile) {
    const std::string probe = QUORANDEL_PROBE;
    Words files;
    for (const auto& name : testing::hostileFileNames())
        files.push_back(dir.str() + "/" + name);
    for (const std::string& command : {probe + " %s", probe + " \"%s\"", probe + " '%s'"})
        ASSERT_TRUE(executeCommand(shell, 0, batchCommandWords(command, files))) << command;
    // Each of the three runs receives every file as its own argument, in the order given.
    EXPECT_EQ(awaitRuns(3), std::vector<Words>(3, files));
}

TEST_F(LaunchProcessTest, NothingFoundGivesTheSystemError) {
    // The same error comes back for an absolute path that is missing and for a bare name found
    // nowhere on PATH.
    for (const auto& words :
         {Words{"/nonexistent/quorandel-none", "a b"}, Words{"quorandel-no-such-program-xyz", "arg"}}) {
        const auto started = executeCommand(shell, 0, words);
        ASSERT_FALSE(started) << words.front();
        EXPECT_EQ(started.error(), std::errc::no_such_file_or_directory);
        EXPECT_EQ(systemErrorText(started.error()), "No such file or directory");
    }
}

// Runs the test from another folder, with another PATH, and puts both back.
class WorkingFolder {
public:
    WorkingFolder(const std::string& folder, const std::string& path)
        : previous_(std::filesystem::current_path()), path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        std::filesystem::current_path(folder);
        setenv("PATH", path.c_str(), 1);
    }
    ~WorkingFolder() {
        std::filesystem::current_path(previous_);
        setenv("PATH", path_.c_str(), 1);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
    std::string path_;
};

TEST_F(LaunchProcessTest, ABareProgramNameComesFromPathOnlyAndIsNeverOpenedAsADocument) {
    const std::string probe = QUORANDEL_PROBE;
    const std::string probeDir = probe.substr(0, probe.rfind('/'));
    const std::string probeName = probe.substr(probe.rfind('/') + 1);
    const std::string here = dir.str() + "/here";
    std::filesystem::create_directory(here);
    // An impostor of the probe, and a document named like a program, in the current folder.
    const std::string marker = dir.str() + "/impostor-ran";
    // The impostor shares the probe's name; if it ever ran, it would create the marker file.
    std::ofstream(here + "/" + probeName) << "#!/bin/sh\ntouch '" << marker << "'\n";
    std::filesystem::permissions(here + "/" + probeName, std::filesystem::perms::owner_all);
    std::ofstream(here + "/notes") << "a document";
    // An empty entry and a relative one would both mean the current folder.
    WorkingFolder folder(here, ":.:" + probeDir);
    // Both start paths must find the real probe through the absolute PATH entry.
    EXPECT_TRUE(shell.open(0, {}, {probeName, "one"}, platform::kShowNormal));
    EXPECT_TRUE(shell.startProcess({probeName, "two"}).ok());
    EXPECT_EQ(awaitRuns(2), (std::vector<Words>{{"one"}, {"two"}}));
    // The document "notes" in the current folder is neither found as a program nor opened as a
    // file.
    const auto opened = shell.open(0, {}, {"notes"}, platform::kShowNormal);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), std::errc::no_such_file_or_directory);
    const auto notes = shell.startProcess({"notes"});
    ASSERT_FALSE(notes.ok());
    EXPECT_EQ(notes.error(), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the current folder's program ran";
}

TEST_F(LaunchProcessTest, TheArgumentLimitsLeaveRoomForTheEnvironment) {
    const auto limits = shell.argumentLimits();
    EXPECT_GE(limits.word, 4096u);
    EXPECT_GT(limits.total, 4096u);
    // A command line just within the limits starts; the split relies on that.
    const std::string probe = QUORANDEL_PROBE;
    const std::string name(200, 'f');
    // Bytes each file adds: the folder, "/", the 200-byte name, a 6-digit suffix, the terminating
    // zero and one argv pointer. With a 20-byte folder on a 64-bit host that is 20+1+200+6+1+8 =
    // 236.
    const std::size_t perFile = dir.str().size() + 1 + name.size() + 6 + 1 + sizeof(char*);
    std::vector<std::string> files;
    // 4096 bytes are held back from the total for the probe path and the rest of the command.
    // Starting the suffix at 100000 keeps it six digits long.
    for (std::size_t i = 0; i < (limits.total - 4096) / perFile; ++i)
        files.push_back(dir.str() + "/" + name + std::to_string(100000 + i));
    // The split check must accept this line before it is launched, and the launch must then
    // succeed.
    ASSERT_TRUE(fitsArgumentLimits(formatBatchCommand(probe + " %s", files), limits));
    ASSERT_TRUE(executeCommand(shell, 0, batchCommandWords(probe + " %s", files)));
    EXPECT_TRUE(testing::waitFor([&] { return testing::readProbeLog(out.file()).size() == 1; }));
}

bool hasZombieChild() {
    const std::string self = std::to_string(getpid());
    DIR* proc = opendir("/proc");
    bool zombie = false;
    // If /proc cannot be opened, the loop never runs and no zombie is reported.
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        // Entries that are not processes have no readable stat file and are skipped.
        if (!std::getline(stat, line))
            continue;
        // pid (comm) state ppid ...: comm may hold blanks, so read after its last ")".
        std::istringstream rest(line.substr(line.rfind(')') + 1));
        std::string state, ppid;
        rest >> state >> ppid;
        zombie = zombie || (ppid == self && state == "Z");
    }
    if (proc)
        closedir(proc);
    return zombie;
}

TEST_F(LaunchProcessTest, ManyLaunchesLeakNoDescriptorAndLeaveNoZombie) {
    // A descriptor opened without close-on-exec, as a careless library would.
    const int leaky = ::open("/dev/null", O_RDONLY);
    // Descriptors 0 to 2 are already open, so the new one is at least 3.
    ASSERT_GE(leaky, 3);
    const int launches = 200;
    for (int i = 0; i < launches; ++i)
        ASSERT_TRUE(executeCommand(shell, 0, {QUORANDEL_PROBE, "run"}));
    ASSERT_TRUE(testing::waitFor([&] { return testing::readProbeLog(out.file()).size() >= launches; }));
    for (const auto& run : testing::readProbeLog(out.file())) {
        // Each child leads a process group of its own and is a direct child of the test process.
        EXPECT_EQ(run.pgid, run.pid) << "not in a process group of its own";
        EXPECT_EQ(run.ppid, getpid());
        // Only descriptors below 3 may reach a child, even though the leaky one lacks
        // close-on-exec.
        for (int fd : run.fds)
            EXPECT_LT(fd, 3) << "descriptor inherited";
    }
    close(leaky);
    // Once the spawner counts no running children, none of them may be left unreaped.
    EXPECT_TRUE(testing::waitFor([&] { return shell.spawner().running() == 0; }));
    EXPECT_FALSE(hasZombieChild());
}

} // namespace
} // namespace quorandel
