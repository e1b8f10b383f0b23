// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/ProgramRun.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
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

void touch(const std::string& path, const std::string& content = "x") {
    std::ofstream(path, std::ios::binary | std::ios::app) << content;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

std::vector<std::string> linesOf(const std::string& file) {
    std::ifstream read(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(read, line);)
        lines.push_back(line);
    return lines;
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

std::vector<std::string> argsOf(const ProbeRun& run) {
    return {run.args.begin() + 1, run.args.end()};
}

class DispatchTest : public ::testing::Test {
protected:
    ProgramRun run;
};

TEST_F(DispatchTest, ABatchWaitsUntilEveryFileIsWritten) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(1500, 600000));
    run.writeDefinition("in-1", in, "*.txt", 0, 1, run.probe() + " %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    {
        // The first file is still being written when the last one is complete.
        std::ofstream first(in + "/first.txt", std::ios::binary);
        first << "half" << std::flush;
        ASSERT_TRUE(run.waitForOutput("new file(s): 1"));
        touch(in + "/last.txt");
        ASSERT_TRUE(waitFor([&] { return count(run.errorOutput(), "new file(s): 1") >= 2; }));
        // Well past the delay, nothing has run on the half-written file.
        std::this_thread::sleep_for(3s);
        EXPECT_TRUE(run.runs().empty()) << "a batch ran while one of its files was still written";
        first << " and the rest";
    }
    ASSERT_TRUE(run.waitForRuns(1));
    EXPECT_EQ(run.stop(pid), 0);
    const auto runs = run.runs();
    ASSERT_EQ(runs.size(), 1u);
    auto args = argsOf(runs[0]);
    std::sort(args.begin(), args.end());
    EXPECT_EQ(args, (std::vector<std::string>{in + "/first.txt", in + "/last.txt"}));
}

// A watcher waiting for a writer holds up nothing else: another watcher's file runs, and a second start
// hands over and ends, while the writer still holds its file; the held file runs once it is done.
TEST_F(DispatchTest, AWriterWaitHoldsUpNeitherAnotherWatcherNorASecondStart) {
    const std::string slow = run.folder("slow"), fast = run.folder("fast");
    run.writeSettings(settings(200, 600000));
    run.writeDefinition("slow", slow, "*", 0, 0, run.probe() + " slow %s");
    run.writeDefinition("fast", fast, "*", 0, 0, run.probe() + " fast %s");
    const pid_t first = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    {
        std::ofstream held(slow + "/held", std::ios::binary);
        held << "half" << std::flush;
        ASSERT_TRUE(run.waitForOutput("MonitorName: slow"));
        touch(fast + "/quick");
        ASSERT_TRUE(run.waitForRuns(1));
        EXPECT_EQ(argsOf(run.runs()[0]), (std::vector<std::string>{"fast", fast + "/quick"}));
        const pid_t second = run.start();
        EXPECT_EQ(run.wait(second), 0);
        ASSERT_TRUE(run.waitForOutput("Watcher: slow"));
        EXPECT_EQ(run.runs().size(), 1u) << "the held file ran before its writer was done";
        held << " and the rest";
    }
    ASSERT_TRUE(run.waitForRuns(2));
    EXPECT_EQ(argsOf(run.runs()[1]), (std::vector<std::string>{"slow", slow + "/held"}));
    EXPECT_EQ(run.stop(first), 0);
    EXPECT_EQ(run.runs().size(), 2u);
}

TEST_F(DispatchTest, AFileRenamedAwayBeforeItsDispatchIsSkippedWithoutAWait) {
    const std::string in = run.folder("in");
    // An unlock wait far beyond any deadline here: a gone file that were waited for would stall everything.
    run.writeSettings(settings(300, 600000));
    run.writeDefinition("in-1", in, "*.part", 0, 0, run.probe() + " %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    touch(in + "/download.part");
    ASSERT_TRUE(run.waitForOutput("new file(s): 1"));
    std::filesystem::rename(in + "/download.part", in + "/download.zip");
    ASSERT_TRUE(run.waitForOutput("Skipped - file no longer exists: " + in + "/download.part"));
    touch(in + "/next.part");
    ASSERT_TRUE(run.waitForRuns(1));
    EXPECT_EQ(run.stop(pid), 0);
    const auto runs = run.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(argsOf(runs[0]), std::vector<std::string>{in + "/next.part"});
}

TEST_F(DispatchTest, ABatchBeyondTheArgumentLimitIsSplitAndNothingIsLost) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(1500, 0));
    run.writeDefinition("in-1", in, "*.dat", 0, 1, run.probe() + " %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    constexpr int kFiles = 20000;
    const std::string padding(120, 'n');
    std::set<std::string> made;
    for (int i = 0; i < kFiles; ++i) {
        const std::string path = in + "/" + padding + std::to_string(i) + ".dat";
        std::ofstream(path, std::ios::binary) << "x";
        made.insert(path);
    }
    ASSERT_TRUE(waitFor(
        [&] {
            size_t seen = 0;
            for (const auto& r : run.runs())
                seen += r.args.size() - 1;
            return seen >= kFiles;
        },
        180s));
    EXPECT_EQ(run.stop(pid), 0);
    const auto runs = run.runs();
    // About 2.6 MB of names against the usual 2 MiB.
    EXPECT_GT(runs.size(), 1u);
    std::vector<std::string> all;
    for (const auto& r : runs) {
        const auto args = argsOf(r);
        all.insert(all.end(), args.begin(), args.end());
    }
    EXPECT_EQ(all.size(), static_cast<size_t>(kFiles));
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()), made);
    EXPECT_EQ(run.errorOutput().find("Argument list too long"), std::string::npos);
}

TEST_F(DispatchTest, ASteadyStreamIsDispatchedWithinTheMaximumWait) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(1500, 0, "EXECUTE_QUEUE_MAX_WAIT_MS=1000\n"));
    run.writeDefinition("in-1", in, "*", 0, 0, run.probe() + " %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    // One file every 300 ms keeps restarting the delay of 1.5 s; the stream ends by itself only after a
    // minute, or as soon as something ran.
    bool ranWhileStreaming = false;
    for (int i = 0; i < 200 && !ranWhileStreaming; ++i) {
        touch(in + "/s" + std::to_string(i));
        std::this_thread::sleep_for(300ms);
        ranWhileStreaming = !run.runs().empty();
    }
    EXPECT_TRUE(ranWhileStreaming) << "nothing ran until the stream stopped";
    EXPECT_EQ(run.stop(pid), 0);
}

TEST(DispatchSettingsTest, ABadMaximumWaitEndsStartUpNamingTheProblem) {
    const struct {
        std::string value, message;
    } cases[] = {
        {"-5", "-5 is negative"},
        {"30 s", "''30 s'' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        ProgramRun run;
        run.writeSettings(settings(1000, 0, "EXECUTE_QUEUE_MAX_WAIT_MS=" + c.value + "\n"));
        const pid_t pid = run.start();
        EXPECT_NE(run.wait(pid), 0) << c.value;
        EXPECT_NE(run.errorOutput().find("EXECUTE_QUEUE_MAX_WAIT_MS in "), std::string::npos)
            << run.errorOutput();
        EXPECT_NE(run.errorOutput().find(c.message), std::string::npos) << run.errorOutput();
    }
}

// A closed terminal (SIGHUP) stops as cleanly as SIGTERM and Ctrl+C.
TEST_F(DispatchTest, ACleanStopRunsWhatIsQueued) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(600000, 0));
    run.writeDefinition("in-1", in, "*", 0, 0, run.probe() + " %s");
    const std::vector<int> signals{SIGTERM, SIGINT, SIGHUP};
    for (size_t instance = 0; instance < signals.size(); ++instance) {
        const int signal = signals[instance];
        const std::string file = in + "/queued-" + std::to_string(signal);
        const pid_t pid = run.start();
        ASSERT_TRUE(run.waitForOutput(STARTED, instance)) << signal;
        touch(file);
        ASSERT_TRUE(run.waitForOutput("new file(s): 1", instance)) << signal;
        EXPECT_EQ(run.runs().size(), instance) << signal;
        EXPECT_EQ(run.stop(pid, signal), 0) << signal;
        ASSERT_TRUE(run.waitForRuns(instance + 1)) << signal;
        EXPECT_EQ(argsOf(run.runs().back()), std::vector<std::string>{file}) << signal;
    }
}

TEST_F(DispatchTest, ABareProgramNameComesFromPathNeverFromTheCurrentFolder) {
    const std::string in = run.folder("in");
    const std::string out = run.folder("out");
    // Started from a folder that holds a program called like a standard one.
    const std::string here = run.folder("here");
    const std::string marker = run.dir().str() + "/impostor-ran";
    {
        std::ofstream impostor(here + "/cp", std::ios::binary);
        impostor << "#!/bin/sh\ntouch '" << marker << "'\n";
    }
    std::filesystem::permissions(here + "/cp", std::filesystem::perms::owner_all);
    run.workingDir = here;
    run.writeSettings(settings(200, 0));
    run.writeDefinition("in-1", in, "*", 0, 0, "cp %s " + out + "/");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    touch(in + "/photo");
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(out + "/photo"); }));
    EXPECT_EQ(run.stop(pid), 0);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the current folder's cp ran";
}

// A writer that keeps the file open and adds a chunk now and then: the command runs once, on the whole
// file, although the writer takes longer than NOLOCK_WAIT_MS; the log names the writer it waits for.
TEST_F(DispatchTest, AFileStillBeingWrittenRunsOnceWhenItsWriterIsDone) {
    const std::string in = run.folder("in");
    const std::string sizes = run.dir().str() + "/sizes";
    run.writeSettings(settings(100, 600));
    run.writeDefinition("in-1", in, "*.dat", 0, 0, "sh -c 'wc -c < \"$1\" >> " + sizes + "' sh %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    {
        std::ofstream file(in + "/movie.dat", std::ios::binary);
        for (int i = 0; i < 12; ++i) {
            file << std::string(1000, 'x') << std::flush;
            std::this_thread::sleep_for(250ms);
        }
    }
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(sizes); })) << run.errorOutput();
    EXPECT_TRUE(
        run.waitForOutput("Waiting for its writer: " + in + "/movie.dat (held open by test_e2e, pid "));
    EXPECT_EQ(run.stop(pid), 0);
    std::ifstream read(sizes);
    std::vector<std::string> lines;
    for (std::string line; std::getline(read, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, std::vector<std::string>{"12000"}) << run.errorOutput();
}

// Without a delay a file whose writer is at work holds up nothing that comes meanwhile, and every file
// runs once, the held one when its writer is done.
TEST_F(DispatchTest, WithoutADelayEveryFileRunsOnceWhileAWriterIsWaitedFor) {
    const std::string in = run.folder("in");
    const std::string runs = run.dir().str() + "/runs";
    run.writeSettings(settings(0, 600));
    run.writeDefinition("in-1", in, "*.dat", 0, 0,
                        "sh -c 'echo \"$(basename \"$1\") $(wc -c < \"$1\")\" >> " + runs + "' sh %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    {
        std::ofstream held(in + "/a.dat", std::ios::binary);
        for (int i = 0; i < 8; ++i) {
            held << std::string(1000, 'x') << std::flush;
            if (i == 2) {
                touch(in + "/b.dat");
                touch(in + "/c.dat");
            }
            std::this_thread::sleep_for(250ms);
        }
    }
    const auto lines = [&] {
        std::ifstream read(runs);
        std::multiset<std::string> all;
        for (std::string line; std::getline(read, line);)
            all.insert(line);
        return all;
    };
    ASSERT_TRUE(waitFor([&] { return lines().size() >= 3; })) << run.errorOutput();
    EXPECT_TRUE(run.waitForOutput("Waiting for its writer: " + in + "/a.dat"));
    EXPECT_EQ(run.stop(pid), 0);
    EXPECT_EQ(lines(), (std::multiset<std::string>{"a.dat 8000", "b.dat 1", "c.dat 1"})) << run.errorOutput();
}

// An edit of a definition file by hand does not reach the running watcher: it keeps the command it was
// started with until the watchers are loaded again.
TEST_F(DispatchTest, ADispatchRunsTheCommandItsWatcherWasStartedWith) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(100, 0));
    run.writeDefinition("in-1", in, "*", 0, 0, run.probe() + " started %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    run.writeDefinition("in-1", in, "*", 0, 0, run.probe() + " edited %s");
    touch(in + "/a");
    ASSERT_TRUE(run.waitForRuns(1));
    EXPECT_EQ(run.stop(pid), 0);
    EXPECT_EQ(argsOf(run.runs().at(0)), (std::vector<std::string>{"started", in + "/a"}));
}

// The failure is one log line; the other watcher's file runs all the same, and nothing waits for a
// person.
TEST_F(DispatchTest, ACommandThatCannotStartIsLoggedAndHoldsUpNoOtherWatcher) {
    const std::string in = run.folder("in");
    const std::string other = run.folder("other");
    run.writeSettings(settings(200, 0));
    run.writeDefinition("in-1", in, "*", 0, 0, "quorandel-no-such-program %s");
    run.writeDefinition("other-1", other, "*", 0, 0, run.probe() + " %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    touch(in + "/a b");
    touch(other + "/c");
    EXPECT_TRUE(run.waitForOutput("in-1: cannot start - quorandel-no-such-program '" + in +
                                  "/a b': No such file or directory"))
        << run.errorOutput();
    EXPECT_TRUE(run.waitForRuns(1));
    EXPECT_EQ(run.stop(pid), 0);
}

// Files run whole, once, and in the order they arrived, with real writers.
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
