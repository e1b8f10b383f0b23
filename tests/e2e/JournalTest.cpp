// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/ProgramRun.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace quorandel::testing {
namespace {

const std::string STARTED = "watcher(s) running";

void touch(const std::string& path) {
    std::ofstream(path, std::ios::binary | std::ios::app) << "x";
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Under the service manager (JOURNAL_STREAM names standard error) every line carries the journal's
// priority and no time: failures <3>, warnings <4>, the rest <6>.
TEST(Journal, EachLineCarriesItsPriorityAndNoTime) {
    ProgramRun run;
    run.writeSettings("[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=0\nEXECUTE_QUEUE_DELAY=0\n");
    run.writeDefinition("fails", run.folder("fails"), "*.txt", 0, 0, "sh -c 'exit 3' %s");
    run.writeDefinition("unknown", run.folder("unknown"), "*.txt", 0, 0, "no-such-program-here %s");
    run.writeDefinition("gone", run.dir().str() + "/missing", "*.txt", 0, 0, "true");
    // Standard error is this file, opened again (same inode) when the program starts.
    const std::string err = run.errorFile(0);
    std::ofstream(err).flush();
    struct stat info {};
    ASSERT_EQ(::stat(err.c_str(), &info), 0);
    run.environment["JOURNAL_STREAM"] = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);

    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput("<6>Started without windows; 2 " + STARTED)) << run.errorOutput();
    touch(run.dir().str() + "/fails/a.txt");
    touch(run.dir().str() + "/unknown/a.txt");
    ASSERT_TRUE(run.waitForOutput("<3>fails: exit code 3 - sh -c 'exit 3' ")) << run.errorOutput();
    ASSERT_TRUE(run.waitForOutput("<3>unknown: cannot start - no-such-program-here ")) << run.errorOutput();
    EXPECT_EQ(run.stop(pid), 0);

    const std::string output = "\n" + run.errorOutput();
    EXPECT_NE(output.find("\n<3>Watcher: gone   [PATH NOT FOUND]\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\n<6>Watcher: fails\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\n<6>Multiple Execute - sh -c 'exit 3' "), std::string::npos) << output;
    for (const std::string& line : lines(run.errorOutput()))
        EXPECT_TRUE(line.rfind("<3>", 0) == 0 || line.rfind("<4>", 0) == 0 || line.rfind("<6>", 0) == 0)
            << line;

    // Without the variable (or when it names another file), the lines are as they always were.
    ProgramRun plain;
    plain.environment["JOURNAL_STREAM"] = "1:1";
    const pid_t other = plain.start();
    ASSERT_TRUE(plain.waitForOutput(STARTED));
    EXPECT_EQ(plain.stop(other), 0);
    EXPECT_EQ(plain.errorOutput().find("<6>"), std::string::npos) << plain.errorOutput();
}

// Qt's own options reach Qt: a platform named on the command line gives the windows on it.
TEST(QtOptions, APlatformOptionStartsTheWindowsOnIt) {
    for (const char* option : {"--platform", "-platform"}) {
        ProgramRun run;
        run.arguments = {option, "offscreen", "--reverse"};
        const pid_t pid = run.start();
        ASSERT_TRUE(run.waitForOutput("Started; 0 " + STARTED)) << option << "\n" << run.errorOutput();
        EXPECT_EQ(run.stop(pid), 0) << option;
    }
}

} // namespace
} // namespace quorandel::testing
