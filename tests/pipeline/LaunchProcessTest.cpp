/*
 * Runs real launches through the Linux GIO shell with a probe program whose runs are recorded in a
 * log in the fixture's temporary folder. Each test starts one or more probes, waits for their
 * records and compares the arguments after argv[0] with what the template and file names should
 * give. Hostile names must arrive byte for byte, and a batch must give one argument per file. A
 * missing program must give ENOENT, and hundreds of launches must leave no inherited descriptor
 * and no unreaped child.
 */
#include "pipeline/UnitCommandLauncher.h"
#include "pipeline/UnitFormatCommand.h"
#include "platform/linux/GioShell.h"
#include "tests/support/LaunchCorpus.h"
#include "tests/support/ProbeLog.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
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
    // Each record in this log holds a run's arguments, pid, process group, parent and open
    // descriptors; awaitRuns and the descriptor test read it back.
    testing::LaunchProbeOutput out{dir.str() + "/probe.log"};
    platform_linux::GioShell shell;

    // Waits for count records and returns their arguments after argv[0], sorted (children run in parallel).
    std::vector<Words> awaitRuns(std::size_t count) {
        // A timeout fails the test but still goes on to compare whatever records have arrived, so
        // the mismatch shows in the output.
        EXPECT_TRUE(testing::waitFor([&] { return testing::readProbeLog(out.file()).size() >= count; }));
        std::vector<Words> runs;
        for (const auto& run : testing::readProbeLog(out.file()))
            runs.emplace_back(run.args.begin() + 1, run.args.end());
        // Children run in parallel and write their records in any order, so runs are sorted, and
        // callers sort their expected lists the same way.
        std::sort(runs.begin(), runs.end());
        // Removing the log means the next call, for the next hostile name, counts only the runs it
        // started.
        std::remove(out.file().c_str());
        return runs;
    }
};

TEST_F(LaunchProcessTest, HostileNamesReachTheProgramByteForByte) {
    const std::string probe = QUORANDEL_PROBE;
    const std::string folder = dir.str() + "/sub dir/";
    for (const auto& name : testing::hostileFileNames()) {
        const std::string path = folder + name;
        // The four templates cover a bare placeholder, a double-quoted one, a single-quoted one,
        // and %fn glued between letters with %fp in double quotes.
        for (const std::string& command :
             {probe + " %s", probe + " \"%s\" --", probe + " '%s' --", probe + " x%fny \"%fp\""})
            ASSERT_EQ(ExecuteCommand(shell, 0, formatCommand(command, path)), 0) << command;
        // "x%fny" gives "x" + name + "y", and %fp gives the folder with its trailing slash, for
        // example ".../sub dir/".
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
        ASSERT_EQ(ExecuteCommand(shell, 0, formatBatchCommand(command, files)), 0) << command;
    // Each of the three templates gives one run holding every file as its own argument, in the
    // order given.
    EXPECT_EQ(awaitRuns(3), std::vector<Words>(3, files));
}

TEST_F(LaunchProcessTest, NothingFoundGivesTheSystemError) {
    int raised = 0;
    platform_linux::GioShell raising([&](platform::OwnerWindow owner) { raised = static_cast<int>(owner); });
    // An absolute path that does not exist fails at once with ENOENT, and the shell's callback
    // receives owner 9.
    const int code = ExecuteCommand(raising, 9, "/nonexistent/quorandel-none 'a b'");
    EXPECT_EQ(code, ENOENT);
    EXPECT_EQ(SystemErrorText(code), "No such file or directory");
    EXPECT_EQ(raised, 9);
    // A bare program name that is not found also gives ENOENT.
    EXPECT_EQ(ExecuteCommand(raising, 9, "quorandel-no-such-program-xyz arg"), ENOENT);
}

// Scans /proc for any process whose parent is this one and whose state is Z. Entries without a
// readable stat file, such as non-process files, are skipped.
bool hasZombieChild() {
    const std::string self = std::to_string(getpid());
    DIR* proc = opendir("/proc");
    bool zombie = false;
    // If /proc cannot be opened, the loop never runs and no zombie is reported.
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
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
    ASSERT_GE(leaky, 3);
    const int launches = 200;
    for (int i = 0; i < launches; ++i)
        ASSERT_EQ(LaunchProcess(shell, std::string(QUORANDEL_PROBE) + " run"), 0);
    ASSERT_TRUE(testing::waitFor([&] { return testing::readProbeLog(out.file()).size() >= launches; }));
    for (const auto& run : testing::readProbeLog(out.file())) {
        // Each child must lead its own process group, and its parent must be this test process.
        EXPECT_EQ(run.pgid, run.pid) << "not in a process group of its own";
        EXPECT_EQ(run.ppid, getpid());
        // Only descriptors 0 to 2 may be open in the child, so the leaky descriptor must not have
        // been inherited.
        for (int fd : run.fds)
            EXPECT_LT(fd, 3) << "descriptor inherited";
    }
    close(leaky);
    // The spawner must have reaped every child before the /proc scan, or a finished child would
    // still show as a zombie.
    EXPECT_TRUE(testing::waitFor([&] { return shell.spawner().running() == 0; }));
    EXPECT_FALSE(hasZombieChild());
}

} // namespace
} // namespace quorandel
