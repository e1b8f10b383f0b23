// SPDX-License-Identifier: GPL-3.0-or-later
// Files run whole, once, and in the order they arrived, through the real program with real writers.
#include "tests/e2e/ProgramRun.h"
#include "tests/support/WaitFor.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quorandel::testing {
namespace {

using namespace std::chrono_literals;

const std::string STARTED = "watcher(s) running";

std::string settings(int queueDelay, int nolockWait, const std::string& extra = {}) {
    return "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=" + std::to_string(nolockWait) +
           "\nEXECUTE_QUEUE_DELAY=" + std::to_string(queueDelay) + "\nRETRY_TIME_MS=30000\n" + extra;
}

std::vector<std::string> linesOf(const std::string& file) {
    std::ifstream read(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(read, line);)
        lines.push_back(line);
    return lines;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

// Appends "<name> <size>" for each file it runs on, so a test sees what each run got, in run order.
std::string recordEach(const std::string& runs) {
    return "sh -c 'echo \"$(basename \"$1\") $(wc -c < \"$1\")\" >> " + runs + "' sh %s";
}

std::string recordBatch(const std::string& runs) {
    return "sh -c 'for f; do echo \"$(basename \"$f\") $(wc -c < \"$f\")\"; done >> " + runs + "' sh %s";
}

void write(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

class WholeFilesTest : public ::testing::Test {
protected:
    ProgramRun run;
    std::string runs = run.dir().str() + "/runs";
};

// A writer that keeps its file open and pauses far past NOLOCK_WAIT_MS (a stalled download, a scanner
// warming up) holds its file back however long: the log names it once, the watcher's other files run
// meanwhile, and the file runs whole when its writer closes it, also for a watcher of new files only.
TEST_F(WholeFilesTest, APausingWriterKeepsItsFileWaitingWhileTheOthersRun) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(200, 500));
    run.writeDefinition("in-1", in, "*.dat", 0, 0, recordEach(runs));
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    {
        std::ofstream held(in + "/scan.dat", std::ios::binary);
        held << std::string(1000, 'x') << std::flush;
        ASSERT_TRUE(run.waitForOutput("Waiting for its writer: " + in + "/scan.dat (held open by "))
            << run.errorOutput();
        write(in + "/other.dat", "y");
        ASSERT_TRUE(waitFor([&] { return linesOf(runs).size() == 1; })) << run.errorOutput();
        EXPECT_EQ(linesOf(runs), std::vector<std::string>{"other.dat 1"});
        // Paused well past the wait, it is still not run.
        std::this_thread::sleep_for(2s);
        EXPECT_EQ(linesOf(runs).size(), 1u) << run.errorOutput();
        held << std::string(1000, 'x');
    }
    ASSERT_TRUE(waitFor([&] { return linesOf(runs).size() == 2; })) << run.errorOutput();
    EXPECT_EQ(run.stop(pid), 0);
    EXPECT_EQ(linesOf(runs), (std::vector<std::string>{"other.dat 1", "scan.dat 2000"}));
    const std::string log = run.errorOutput();
    EXPECT_EQ(count(log, "Waiting for its writer: " + in + "/scan.dat"), 1u) << log;
    EXPECT_NE(log.find("(held open by test_e2e, pid " + std::to_string(getpid()) + ")"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Run while its writer still holds it"), std::string::npos) << log;
}

// A batch waits for every page it was reported with; what comes later queues behind it.
TEST_F(WholeFilesTest, ABatchWaitsForAPausingWriterAndKeepsItsPagesTogether) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(200, 300));
    run.writeDefinition("in-1", in, "*.dat", 0, 1, recordBatch(runs));
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    {
        write(in + "/p1.dat", "1");
        std::ofstream held(in + "/p2.dat", std::ios::binary);
        held << "2" << std::flush;
        write(in + "/p3.dat", "3");
        ASSERT_TRUE(run.waitForOutput("Waiting for its writer: " + in + "/p2.dat")) << run.errorOutput();
        std::this_thread::sleep_for(1s);
        EXPECT_TRUE(linesOf(runs).empty()) << run.errorOutput();
        held << "2";
    }
    ASSERT_TRUE(waitFor([&] { return linesOf(runs).size() == 3; })) << run.errorOutput();
    EXPECT_EQ(run.stop(pid), 0);
    EXPECT_EQ(linesOf(runs), (std::vector<std::string>{"p1.dat 1", "p2.dat 2", "p3.dat 1"}));
}

// Files written one after another within the delay run in that order, per file (one at a time) and as
// a batch.
TEST_F(WholeFilesTest, FilesRunInTheOrderTheyArrived) {
    for (const int action : {0, 1}) {
        SCOPED_TRACE(action);
        ProgramRun program;
        const std::string out = program.dir().str() + "/runs";
        const std::string in = program.folder("in");
        program.writeSettings(settings(1500, 2000, "MAX_RUNNING_COMMANDS=1\n"));
        program.writeDefinition("in-1", in, "f*", 0, action,
                                action == 0 ? recordEach(out) : recordBatch(out));
        const pid_t pid = program.start();
        ASSERT_TRUE(program.waitForOutput(STARTED));
        std::vector<std::string> expected;
        for (int i = 10; i >= 1; --i) {
            // Names that sort the other way round than they arrive.
            const std::string name = "f" + std::to_string(i);
            write(in + "/" + name, "x");
            expected.push_back(name + " 1");
        }
        ASSERT_TRUE(waitFor([&] { return linesOf(out).size() == expected.size(); })) << program.errorOutput();
        EXPECT_EQ(program.stop(pid), 0);
        EXPECT_EQ(linesOf(out), expected) << program.errorOutput();
    }
}

// A file written once (in pieces, then its time set after closing, as tar and cp -p do) runs once for a
// watcher of new or changed files, and not at all for a watcher of changed files; a later change runs.
TEST_F(WholeFilesTest, ANewFileIsNoChangeUntilItHasSettled) {
    const std::string in = run.folder("in");
    const std::string changedIn = run.folder("changed");
    const std::string changedRuns = run.dir().str() + "/changed-runs";
    run.writeSettings(settings(300, 2000));
    run.writeDefinition("both", in, "*.dat", 2, 0, recordEach(runs));
    run.writeDefinition("changes", changedIn, "*.dat", 1, 0, recordEach(changedRuns));
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput("2 watcher(s) running"));
    const auto writeSlowly = [](const std::string& path) {
        {
            std::ofstream file(path, std::ios::binary);
            for (int i = 0; i < 3; ++i) {
                file << "abc" << std::flush;
                std::this_thread::sleep_for(150ms);
            }
        }
        const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    for (const std::string& folder : {in, changedIn})
        for (int i = 0; i < 5; ++i)
            writeSlowly(folder + "/n" + std::to_string(i) + ".dat");
    ASSERT_TRUE(waitFor([&] { return linesOf(runs).size() >= 5; })) << run.errorOutput();
    // Well past the delay: nothing more comes.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(linesOf(runs).size(), 5u) << run.errorOutput();
    EXPECT_TRUE(linesOf(changedRuns).empty()) << run.errorOutput();

    // A real change runs, for both.
    write(in + "/n2.dat", "changed");
    write(changedIn + "/n2.dat", "changed");
    ASSERT_TRUE(waitFor([&] { return linesOf(runs).size() == 6 && linesOf(changedRuns).size() == 1; }))
        << run.errorOutput();
    EXPECT_EQ(run.stop(pid), 0);
    EXPECT_EQ(linesOf(runs).back(), "n2.dat 7");
    EXPECT_EQ(linesOf(changedRuns), std::vector<std::string>{"n2.dat 7"});
}

// Writes that bring nothing to run leave no trace in the log: a file outside the mask, the writes of a
// file already queued.
TEST_F(WholeFilesTest, AHandOverWithNothingToRunLogsNothing) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(300, 2000));
    run.writeDefinition("in-1", in, "*.jpg", 0, 0, recordEach(runs));
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    {
        std::ofstream other(in + "/download.part", std::ios::binary);
        for (int i = 0; i < 10; ++i) {
            other << "x" << std::flush;
            std::this_thread::sleep_for(50ms);
        }
    }
    std::filesystem::rename(in + "/download.part", in + "/photo.jpg");
    ASSERT_TRUE(waitFor([&] { return linesOf(runs).size() == 1; })) << run.errorOutput();
    EXPECT_EQ(run.stop(pid), 0);
    const std::string log = run.errorOutput();
    EXPECT_EQ(count(log, "MonitorName: in-1"), 1u) << log;
    EXPECT_EQ(count(log, "new file(s): 0"), 0u) << log;
}

} // namespace
} // namespace quorandel::testing
