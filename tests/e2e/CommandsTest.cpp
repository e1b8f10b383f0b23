// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/ProgramRun.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace quorandel::testing {
namespace {

// Part of the line an instance logs once its watchers are up; waiting for it ensures that files
// written afterwards are seen.
const std::string kStarted = "watcher(s) running";

// A lock wait of 0 and a queue delay of 100 ms make commands start soon after a file is written.
// extra adds lines to the same section.
std::string settings(const std::string& extra = "") {
    return "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=0\nEXECUTE_QUEUE_DELAY=100\n" + extra;
}

// Truncates the file and writes "x", so every call is one complete write.
void touch(const std::string& path) {
    std::ofstream(path) << "x";
}

// Lines "start" and "end" that the commands append; the most that ran at once.
struct Journal {
    // Number of "start" lines, one per command that began.
    int starts = 0;
    int ends = 0;
    // The highest number of commands running at the same time, counting each start not yet matched
    // by an end.
    int mostAtOnce = 0;
};
// Counts whole lines only. A file that does not exist yet yields all zeros. For example, start,
// start, end, start gives starts 3 and ends 1, with running going 1, 2, 1, 2, so mostAtOnce is 2.
Journal readJournal(const std::string& path) {
    std::ifstream in(path);
    Journal journal;
    int running = 0;
    for (std::string line; std::getline(in, line);) {
        if (line == "start") {
            ++journal.starts;
            journal.mostAtOnce = std::max(journal.mostAtOnce, ++running);
        } else if (line == "end") {
            ++journal.ends;
            --running;
        }
    }
    return journal;
}

// The file from %s becomes $0 of sh -c and is unused; each command only appends "start", sleeps
// for the given seconds, then appends "end".
std::string journaling(const std::string& journal, const std::string& seconds) {
    return "sh -c 'echo start >> " + journal + "; sleep " + seconds + "; echo end >> " + journal + "' %s";
}

TEST(CommandsTest, ACommandThatFailsAfterItStartedIsLoggedWithItsExitCodeOrSignal) {
    ProgramRun run;
    run.writeSettings(settings());
    // Exits with 3 and should be logged with that code and the full command line.
    run.writeDefinition("exits", run.folder("exits"), "*.txt", 0, 0, "sh -c 'exit 3' %s");
    // $$ is the shell itself, so the command ends by SIGTERM (15) rather than by an exit code.
    run.writeDefinition("killed", run.folder("killed"), "*.txt", 0, 0, "sh -c 'kill -TERM $$' %s");
    run.writeDefinition("fine", run.folder("fine"), "*.txt", 0, 0, "sh -c 'exit 0' %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(kStarted));
    for (const char* name : {"fine", "exits", "killed"})
        touch(run.dir().str() + "/" + name + "/a.txt");
    // The logged command has %s replaced by the file's path.
    ASSERT_TRUE(run.waitForOutput("exits: exit code 3 - sh -c 'exit 3' " + run.dir().str() + "/exits/a.txt"))
        << run.errorOutput();
    ASSERT_TRUE(run.waitForOutput("killed: killed by signal 15 - sh -c 'kill -TERM $$' "))
        << run.errorOutput();
    EXPECT_EQ(run.stop(pid), 0);
    // A command that exits 0 produces no log line under its caption.
    EXPECT_EQ(run.errorOutput().find("fine: "), std::string::npos) << run.errorOutput();
}

// Under the exit line, the last lines of what the command wrote to standard error, escaped as every log
// line is; a command that succeeds leaves no trace of its standard error.
TEST(CommandsTest, AFailedCommandsLastLinesOfStandardErrorAreLogged) {
    ProgramRun run;
    run.writeSettings(settings());
    const std::string script = "sh -c 'seq 1 30 >&2; printf \"\\033[31mred\\n\" >&2; exit 5' %s";
    run.writeDefinition("noisy", run.folder("noisy"), "*.txt", 0, 0, script);
    run.writeDefinition("quiet", run.folder("quiet"), "*.txt", 0, 0, "sh -c 'echo fine >&2' %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(kStarted));
    touch(run.dir().str() + "/quiet/a.txt");
    touch(run.dir().str() + "/noisy/a.txt");
    // The ESC byte must appear escaped as \x1b.
    ASSERT_TRUE(run.waitForOutput("noisy: stderr: \\x1b[31mred")) << run.errorOutput();
    const std::string out = run.errorOutput();
    const auto exit = out.find("noisy: exit code 5 - ");
    ASSERT_NE(exit, std::string::npos) << out;
    std::vector<std::string> lines;
    std::istringstream tail(out.substr(exit));
    for (std::string line; std::getline(tail, line);)
        if (const auto at = line.find("noisy: stderr: "); at != std::string::npos)
            lines.push_back(line.substr(at + 15));
    std::vector<std::string> expected{"(24 earlier bytes of standard error not shown)"};
    for (int i = 12; i <= 30; ++i)
        expected.push_back(std::to_string(i));
    expected.push_back("\\x1b[31mred");
    EXPECT_EQ(lines, expected);
    // The quiet command wrote to standard error but succeeded, so neither its caption nor its text
    // may appear.
    EXPECT_EQ(out.find("quiet: "), std::string::npos) << out;
    EXPECT_EQ(out.find("\nfine\n"), std::string::npos) << out;
    EXPECT_EQ(run.stop(pid), 0);
}

// Its input is /dev/null, not the terminal the program may have been started from; past
// COMMAND_TIMEOUT_MS it is stopped and its slot goes to the next command.
TEST(CommandsTest, ACommandReadsNothingAndIsStoppedPastItsTimeLimit) {
    ProgramRun run;
    const std::string journal = run.dir().str() + "/journal";
    // One slot and a 300 ms limit: the second file's command can only start once the first has
    // been stopped.
    run.writeSettings(settings("MAX_RUNNING_COMMANDS=1\nCOMMAND_TIMEOUT_MS=300\n"));
    const std::string in = run.folder("in");
    // Records what its standard input is, then cat would block on a terminal but ends at once on
    // /dev/null, and the sleep holds the command past its limit.
    run.writeDefinition("hung", in, "*.txt", 0, 0,
                        "sh -c 'readlink /proc/self/fd/0 >> " + journal + "; cat; sleep 60' %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(kStarted));
    touch(in + "/a.txt");
    touch(in + "/b.txt");
    ASSERT_TRUE(waitFor([&] {
        const std::string out = run.errorOutput();
        // A first match unequal to the last means at least two timeouts, one for each file.
        return out.find("hung: timed out after 300 ms - ") != out.rfind("hung: timed out after 300 ms - ");
    })) << run.errorOutput();
    std::ifstream in2(journal);
    std::string first, second;
    std::getline(in2, first);
    std::getline(in2, second);
    // Both commands, including the one started after the timeout freed the slot, got /dev/null.
    EXPECT_EQ(first, "/dev/null");
    EXPECT_EQ(second, "/dev/null");
    EXPECT_EQ(run.stop(pid), 0);
}

// The command ends at SIGTERM; what it left behind ignores SIGTERM, and is killed with its group.
TEST(CommandsTest, ATimeOutEndsWhatTheCommandLeftBehindToo) {
    ProgramRun run;
    const std::string left = run.dir().str() + "/left";
    run.writeSettings(settings("COMMAND_TIMEOUT_MS=300\n"));
    const std::string in = run.folder("in");
    run.writeDefinition("hung", in, "*.txt", 0, 0,
                        "sh -c 'trap \"\" TERM; sleep 60 & echo $! > " + left + "; trap - TERM; wait' %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(kStarted));
    touch(in + "/a.txt");
    ASSERT_TRUE(run.waitForOutput("hung: timed out after 300 ms - ")) << run.errorOutput();
    long long leftBehind = 0;
    // The pid of the background sleep, written by the command.
    std::ifstream(left) >> leftBehind;
    ASSERT_GT(leftBehind, 0);
    // Gone, or a zombie that its new parent has yet to collect.
    const auto ended = [&] {
        std::ifstream stat("/proc/" + std::to_string(leftBehind) + "/stat");
        std::string line;
        // The state letter follows the ") " that closes the command name. rfind is used because
        // the name itself may contain ')'. A file that cannot be read means the process is gone.
        return !std::getline(stat, line) || line.substr(line.rfind(')') + 2, 1) == "Z";
    };
    EXPECT_TRUE(waitFor(ended, std::chrono::seconds(30)));
    EXPECT_EQ(run.stop(pid), 0);
}

TEST(CommandsTest, MaxRunningCommandsBoundsTheCommandsAndDropsNone) {
    ProgramRun run;
    const std::string journal = run.dir().str() + "/journal";
    // Two slots for eight commands of 0.3 s each, so some commands must wait.
    run.writeSettings(settings("MAX_RUNNING_COMMANDS=2\n"));
    const std::string in = run.folder("in");
    run.writeDefinition("slow", in, "*.txt", 0, 0, journaling(journal, "0.3"));
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(kStarted));
    constexpr int kFiles = 8;
    for (int i = 0; i < kFiles; ++i)
        touch(in + "/f" + std::to_string(i) + ".txt");
    ASSERT_TRUE(waitFor([&] { return readJournal(journal).ends == kFiles; }, std::chrono::seconds(60)))
        << run.errorOutput();
    const Journal seen = readJournal(journal);
    EXPECT_EQ(seen.starts, kFiles);
    EXPECT_LE(seen.mostAtOnce, 2);
    EXPECT_EQ(run.stop(pid), 0);
    // Each command held back is logged as waiting, then as started.
    const std::string out = run.errorOutput();
    const auto count = [&](const std::string& what) {
        size_t n = 0;
        // Searches from at + 1, so overlapping matches are counted too.
        for (auto at = out.find(what); at != std::string::npos; at = out.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_GE(count("slow: waiting for a free slot, 2 running - "), 1u) << out;
    // Every command logged as waiting is also logged as started, so none is dropped.
    EXPECT_EQ(count("slow: waiting for a free slot, 2 running - "), count("slow: started after waiting - "));
}

// One slot: the order the commands start in is the order they ran in, which is the order the files
// were written in (not the order of their names).
TEST(CommandsTest, FilesWrittenOneAfterAnotherRunInThatOrderOneAtATime) {
    ProgramRun run;
    run.writeSettings(settings("MAX_RUNNING_COMMANDS=1\n"));
    const std::string in = run.folder("in");
    run.writeDefinition("ordered", in, "*.txt", 0, 0, run.probe() + " %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(kStarted));
    std::vector<std::string> written;
    // Named f40 down to f1, so the order they were written in differs from their name order.
    for (int i = 40; i > 0; --i) {
        written.push_back(in + "/f" + std::to_string(i) + ".txt");
        touch(written.back());
    }
    ASSERT_TRUE(run.waitForRuns(written.size(), 60)) << run.errorOutput();
    std::vector<std::string> ran;
    for (const auto& r : run.runs())
        ran.push_back(r.args.at(1));
    EXPECT_EQ(ran, written);
    EXPECT_EQ(run.stop(pid), 0);
}

TEST(CommandsTest, AtACleanStopTheWaitingCommandsStartAndNoneIsWaitedFor) {
    ProgramRun run;
    const std::string journal = run.dir().str() + "/journal";
    run.writeSettings(settings("MAX_RUNNING_COMMANDS=1\n"));
    const std::string in = run.folder("in");
    // Each command runs for 5 s, so the stop comes while the first one runs and two wait behind
    // the bound of 1.
    run.writeDefinition("slow", in, "*.txt", 0, 0, journaling(journal, "5"));
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(kStarted));
    for (int i = 0; i < 3; ++i)
        touch(in + "/f" + std::to_string(i) + ".txt");
    ASSERT_TRUE(waitFor([&] { return readJournal(journal).starts == 1; }, std::chrono::seconds(30)));
    // Give the dispatch time to queue the other two behind the bound; they are owed at the stop.
    ASSERT_TRUE(run.waitForOutput("Multiple Execute - ", 0, 30));
    // All three files have been dispatched, one running and two waiting.
    ASSERT_TRUE(waitFor([&] {
        const std::string out = run.errorOutput();
        size_t n = 0;
        for (auto at = out.find("Multiple Execute - "); at != std::string::npos;
             at = out.find("Multiple Execute - ", at + 1))
            ++n;
        return n == 3;
    }));
    EXPECT_EQ(run.stop(pid), 0);
    // The stop returned before the 5 s sleep of any command ended.
    EXPECT_EQ(readJournal(journal).ends, 0) << "the stop waited for a command";
    // After the stop, the two waiting commands start too, so all three ran.
    EXPECT_TRUE(waitFor([&] { return readJournal(journal).starts == 3; }, std::chrono::seconds(30)));
}

} // namespace
} // namespace quorandel::testing
