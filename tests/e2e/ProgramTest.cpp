// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/ProgramRun.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace quorandel::testing {
namespace {

// A count precedes this text in the program's output, so a substring search matches any number of
// watchers.
const std::string STARTED = "watcher(s) running";

// Produces one EXECUTE_SETTINGS section; settings(200) gives NOLOCK_WAIT_MS=0,
// EXECUTE_QUEUE_DELAY=200 and RETRY_TIME_MS=30000.
std::string settings(int queueDelay, int nolockWait = 0, int retry = 30000) {
    return "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=" + std::to_string(nolockWait) +
           "\nEXECUTE_QUEUE_DELAY=" + std::to_string(queueDelay) +
           "\nRETRY_TIME_MS=" + std::to_string(retry) + "\n";
}

// Appends, so an existing file is changed rather than truncated, and a missing one is created.
void touch(const std::string& path, const std::string& content = "x") {
    std::ofstream(path, std::ios::binary | std::ios::app) << content;
}

// skip must not exceed args.size(); with 1, args {probe, A, /x} give {A, /x}.
std::vector<std::string> argsAfter(const ProbeRun& run, size_t skip) {
    return {run.args.begin() + static_cast<std::ptrdiff_t>(skip), run.args.end()};
}

// Each search starts one character past the last hit, so overlapping hits count: "aa" occurs twice
// in "aaa".
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

// Each test gets a fresh portable copy in its own temporary folder.
class ProgramTest : public ::testing::Test {
protected:
    ProgramRun run;
};

// The user's first start, and the empty settings file that makes a portable copy: both are filled in.
TEST(FirstStart, WritesTheDefaultSettingsFile) {
    for (const bool portable : {false, true}) {
        ProgramRun run(portable);
        const pid_t pid = run.start();
        ASSERT_TRUE(run.waitForOutput(STARTED));
        // 0 means SIGTERM led to a normal exit; death by the signal itself would give 128 + 15.
        EXPECT_EQ(run.stop(pid), 0);
        std::ifstream in(run.settingsFile(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(text,
                  "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=2000\nEXECUTE_QUEUE_DELAY=1000\nRETRY_TIME_MS=30000\n"
                  "[UI_SETTINGS]\nDROPDOWN_FILE_TYPES=*.*|*.jp*g|*.txt|*.exe|*.zip\n")
            << (portable ? "portable" : "first start");
    }
}

// The first SIGUSR1 writes Debug.txt; the second writes it again, and the test waits for
// Debug.txt.bak1 as the sign that the first file was kept.
TEST_F(ProgramTest, SigUsr1SavesTheLogBesideTheProgram) {
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    kill(pid, SIGUSR1);
    ASSERT_TRUE(run.waitForOutput("Debug.txt Created"));
    kill(pid, SIGUSR1);
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(run.installDir() + "/Debug.txt.bak1"); }));
    EXPECT_EQ(run.stop(pid), 0);
    std::ifstream in(run.installDir() + "/Debug.txt", std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GE(saved.size(), 2u);
    // The first two bytes are the UTF-16LE byte order mark.
    EXPECT_EQ(saved.substr(0, 2), std::string("\xFF\xFE"));
    // The newest entry first, in UTF-16LE.
    EXPECT_NE(saved.find(std::string("C\0r\0e\0a\0t\0e\0d\0", 14)), std::string::npos);
}

TEST_F(ProgramTest, ATimerSettingThatIsNoNumberEndsStartUp) {
    run.writeSettings("[EXECUTE_SETTINGS]\nEXECUTE_QUEUE_DELAY=10 s\n");
    const pid_t pid = run.start();
    EXPECT_NE(run.wait(pid), 0);
    EXPECT_NE(run.errorOutput().find("''10 s'' is not a valid integer value"), std::string::npos)
        << run.errorOutput();
}

// old.txt existed before the start and skipped.jpg fails the *.txt mask, so photo.txt alone must
// run.
TEST_F(ProgramTest, ANewFileRunsItsCommandOnce) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(200));
    run.writeDefinition("in-1", in, "*.txt", 0, 0, run.probe() + " \"%s\"");
    touch(in + "/old.txt");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    touch(in + "/photo.txt");
    touch(in + "/skipped.jpg");
    // The probe's run and the program's log line can come in either order; both are awaited before
    // the stop.
    ASSERT_TRUE(run.waitForRuns(1));
    ASSERT_TRUE(run.waitForOutput("Multiple Execute - "));
    EXPECT_EQ(run.stop(pid), 0);
    const auto runs = run.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(argsAfter(runs[0], 1), std::vector<std::string>{in + "/photo.txt"});
}

// A space, a semicolon and $(...) must each arrive as part of a single argument, unchanged;
// sorting removes the dependence on dispatch order.
TEST_F(ProgramTest, FilesWithinTheDelayGiveOneBatchRun) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(3000));
    run.writeDefinition("in-1", in, "*.*", 0, 1, run.probe() + " %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    for (const char* name : {"a b.txt", "c;d", "e$(f)"})
        touch(in + "/" + name);
    ASSERT_TRUE(run.waitForOutput("Single Execute - "));
    ASSERT_TRUE(run.waitForRuns(1));
    EXPECT_EQ(run.stop(pid), 0);
    const auto runs = run.runs();
    ASSERT_EQ(runs.size(), 1u);
    auto args = argsAfter(runs[0], 1);
    std::sort(args.begin(), args.end());
    EXPECT_EQ(args, (std::vector<std::string>{in + "/a b.txt", in + "/c;d", in + "/e$(f)"}));
}

TEST_F(ProgramTest, AFileReportedManyTimesBeforeItsDispatchRunsOnce) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(4000));
    run.writeDefinition("in-1", in, "*.txt", 2, 0, run.probe() + " %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    touch(in + "/a.txt");
    // Waits until the file is queued, so every later change lands while it waits for dispatch.
    ASSERT_TRUE(run.waitForOutput("new file(s): 1"));
    // Its changes while it is queued are reported and leave no line of their own.
    std::filesystem::last_write_time(in + "/a.txt",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    for (int i = 0; i < 200; ++i)
        touch(in + "/a.txt");
    ASSERT_TRUE(run.waitForRuns(1));
    ASSERT_TRUE(run.waitForOutput("Multiple Execute - "));
    EXPECT_EQ(run.stop(pid), 0);
    EXPECT_EQ(run.runs().size(), 1u);
    EXPECT_EQ(count(run.errorOutput(), "Multiple Execute - "), 1u);
}

// ${DESKTOP_STARTUP_ID-none} substitutes "none" only when the variable is unset, so "none" proves
// the command did not get it.
TEST_F(ProgramTest, CommandsDoNotInheritTheStartupIdOfTheProgramsOwnLaunch) {
    const std::string in = run.folder("in");
    const std::string seen = run.folder("out") + "/id";
    run.writeSettings(settings(0));
    run.writeDefinition("in-1", in, "*", 0, 0,
                        "sh -c 'echo \"${DESKTOP_STARTUP_ID-none}\" > " + seen + "' sh %s");
    // A desktop that started the program gave it an id of its own launch, which is over once it runs.
    run.environment["DESKTOP_STARTUP_ID"] = "launcher-1-host-quorandel-0_TIME0";
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    touch(in + "/a");
    // The shell's redirect creates the file before echo writes, so an existing but empty file is
    // not yet the answer.
    ASSERT_TRUE(
        waitFor([&] { return std::filesystem::exists(seen) && std::filesystem::file_size(seen) > 0; }));
    EXPECT_EQ(run.stop(pid), 0);
    std::ifstream file(seen);
    std::string id;
    std::getline(file, id);
    EXPECT_EQ(id, "none");
}

TEST_F(ProgramTest, ADelayOfZeroDispatchesWithinTheHandOver) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(0));
    run.writeDefinition("in-1", in, "*", 0, 0, run.probe() + " %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    touch(in + "/a");
    ASSERT_TRUE(run.waitForRuns(1));
    EXPECT_EQ(run.stop(pid), 0);
    // The command line follows its hand-over's report. The dispatch's lane posts its line, so a later
    // hand-over's report may come between; that no countdown did is the queue's own test.
    const std::string log = run.errorOutput();
    // Searching from the report's position requires the command line to come after it.
    const auto report = log.find("new file(s): 1");
    ASSERT_NE(report, std::string::npos);
    EXPECT_NE(log.find("Multiple Execute - ", report), std::string::npos);
}

// Two batch watchers written to in turn: each has its own queue and quiet time, so each runs one command
// for all of its files, with its own definition.
TEST_F(ProgramTest, TwoBatchWatchersWrittenInTurnRunOneCommandEach) {
    const std::string a = run.folder("a"), b = run.folder("b");
    run.writeSettings(settings(1500));
    run.writeDefinition("a-1", a, "*", 0, 1, run.probe() + " A %s");
    run.writeDefinition("b-1", b, "*", 0, 1, run.probe() + " B %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    // Each expected list starts with the word its definition puts before the files, so after
    // sorting A's list comes first, matching got.
    std::vector<std::string> aFiles{"A"}, bFiles{"B"};
    // Each folder receives a file every 100 ms, well within the 1500 ms delay, so neither queue
    // goes quiet until all ten are written.
    for (int i = 0; i < 10; ++i) {
        aFiles.push_back(a + "/" + std::to_string(i));
        touch(aFiles.back());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bFiles.push_back(b + "/" + std::to_string(i));
        touch(bFiles.back());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(run.waitForRuns(2));
    EXPECT_EQ(run.stop(pid), 0);
    auto runs = run.runs();
    ASSERT_EQ(runs.size(), 2u) << run.errorOutput();
    std::vector<std::vector<std::string>> got{argsAfter(runs[0], 1), argsAfter(runs[1], 1)};
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::vector<std::string>>{aFiles, bFiles}));
}

TEST_F(ProgramTest, WatchersThatCannotStartAreReportedAndRetried) {
    const std::string in = run.folder("in");
    // A 300 ms retry time makes repeated attempts show within the wait.
    run.writeSettings(settings(200, 0, 300));
    run.writeDefinition("bad-mask", in, "a|b", 0, 0, run.probe());
    run.writeDefinition("gone", run.dir().str() + "/missing", "*", 0, 0, run.probe());
    run.writeDefinition("relative", "relative/folder", "*", 0, 0, run.probe());
    const pid_t pid = run.start();
    // No monitor runs, so the watcher list is built and, without a display, written to the log.
    ASSERT_TRUE(run.waitForOutput("gone   [PATH NOT FOUND]"));
    ASSERT_TRUE(run.waitForOutput("relative   [DRIVE OFFLINE]"));
    ASSERT_TRUE(run.waitForOutput("bad-mask   [ERROR]"));
    // Three matching lines mean the first attempt and at least two retries.
    ASSERT_TRUE(waitFor([&] {
        return count(run.errorOutput(), "loadMonitor: bad-mask (" + in + "): Invalid characters") >= 3;
    }));
    EXPECT_EQ(run.stop(pid), 0);
}

// A watcher whose folder is made after the start begins at the next retry; what the folder held then is
// its snapshot. A name that is no UTF-8 shows its bytes escaped on standard error.
TEST_F(ProgramTest, AWatcherStartsWhenItsFolderAppears) {
    const std::string later = run.dir().str() + "/later";
    run.writeSettings(settings(100, 0, 300));
    run.writeDefinition("later", later, "*", 0, 0, run.probe() + " %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput("later   [PATH NOT FOUND]"));
    std::filesystem::create_directories(later);
    touch(later + "/there-before");
    ASSERT_TRUE(run.waitForOutput("later: started on retry, watching " + later));
    // 0xE9 alone is not valid UTF-8; the log is expected to show the byte as \xe9 while the probe
    // gets the raw name.
    touch(later + "/caf\xE9");
    ASSERT_TRUE(run.waitForRuns(1));
    ASSERT_TRUE(run.waitForOutput("/caf\\xe9"));
    EXPECT_EQ(run.stop(pid), 0);
    const auto runs = run.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(argsAfter(runs[0], 1), std::vector<std::string>{later + "/caf\xE9"});
}

TEST_F(ProgramTest, ASecondStartHandsOverAndEnds) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(200));
    run.writeDefinition("in-1", in, "*", 0, 0, run.probe() + " %s");
    const pid_t first = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    const pid_t second = run.start();
    // The second start exits 0 without loading watchers; the first must go on running and rebuild
    // its list.
    EXPECT_EQ(run.wait(second), 0);
    // Instance 1 is the second start's own standard-error file.
    EXPECT_EQ(run.errorOutput(1).find(STARTED), std::string::npos) << "the second start loaded watchers";
    // The rebuilt list is logged once the monitors run again.
    ASSERT_TRUE(run.waitForOutput("Starting Monitor: in-1"));
    ASSERT_TRUE(run.waitForOutput("Watcher: in-1"));
    EXPECT_TRUE(run.running(first));
    // The first instance still watches after rebuilding its monitors.
    touch(in + "/after");
    EXPECT_TRUE(run.waitForRuns(1));
    EXPECT_EQ(run.stop(first), 0);
}

// A service and a login shell: two runtime folders, one data folder, one copy that runs the files.
TEST_F(ProgramTest, ASecondStartFromAnotherRuntimeFolderHandsOverToo) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(200));
    run.writeDefinition("in-1", in, "*", 0, 0, run.probe() + " %s");
    const pid_t first = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    const std::string otherRuntime = run.folder("run-other");
    // The other runtime folder gets the same 0700 mode as the one the constructor made.
    std::filesystem::permissions(otherRuntime, std::filesystem::perms::owner_all);
    run.environment["XDG_RUNTIME_DIR"] = otherRuntime;
    const pid_t second = run.start();
    // From here on every start uses otherRuntime, since start() reads the environment map each
    // time.
    EXPECT_EQ(run.wait(second), 0) << run.errorOutput(1);
    EXPECT_EQ(run.errorOutput(1).find(STARTED), std::string::npos) << "the second start loaded watchers";
    ASSERT_TRUE(run.waitForOutput("Watcher: in-1"));
    touch(in + "/once");
    ASSERT_TRUE(run.waitForRuns(1));
    EXPECT_EQ(run.stop(first), 0);
    EXPECT_EQ(run.runs().size(), 1u);
}

// Definitions written by hand take effect on their own, as a second start would apply them: the new
// watcher's folder keeps what was there as its snapshot, and the edited one runs its new command.
TEST_F(ProgramTest, DefinitionsChangedOnDiskTakeEffectOnTheirOwn) {
    const std::string a = run.folder("a"), b = run.folder("b");
    run.writeSettings(settings(100));
    run.writeDefinition("a-1", a, "*", 0, 0, run.probe() + " A %s");
    touch(b + "/there-before");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    const std::string reloaded = "Definition files changed on disk; the watchers are reloaded";

    // Writing b-1 triggers the first reload; there-before was already in b, so only "new" must
    // run.
    run.writeDefinition("b-1", b, "*", 0, 0, run.probe() + " B %s");
    ASSERT_TRUE(run.waitForOutput(reloaded));
    ASSERT_TRUE(run.waitForOutput("Watcher: b-1"));
    touch(b + "/new");
    ASSERT_TRUE(run.waitForRuns(1));

    run.writeDefinition("a-1", a, "*", 0, 0, run.probe() + " edited %s");
    // Rewriting a-1 with a new command triggers the second reload, and the next file must run the
    // edited command.
    ASSERT_TRUE(waitFor([&] { return count(run.errorOutput(), reloaded) >= 2; }));
    touch(a + "/1");
    ASSERT_TRUE(run.waitForRuns(2));
    EXPECT_EQ(run.stop(pid), 0);
    const auto runs = run.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(argsAfter(runs[0], 1), (std::vector<std::string>{"B", b + "/new"}));
    EXPECT_EQ(argsAfter(runs[1], 1), (std::vector<std::string>{"edited", a + "/1"}));
    // Exactly two reloads: one for each definition written.
    EXPECT_EQ(count(run.errorOutput(), reloaded), 2u);
}

TEST_F(ProgramTest, NoFileIsLostOrRunTwiceWhileCommandsRun) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(50));
    run.writeDefinition("in-1", in, "*.dat", 0, 0, run.probe() + " %s");
    // The probe sleeps 20 ms per run, so commands are still running while new files arrive.
    run.environment["QUORANDEL_PROBE_SLEEP_MS"] = "20";
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    constexpr int total = 2000;
    // 2000 files in 20 bursts of 100, with 30 ms between bursts.
    for (int burst = 0; burst < 20; ++burst) {
        for (int i = 0; i < total / 20; ++i)
            touch(in + "/f" + std::to_string(burst * (total / 20) + i) + ".dat");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    // A 180 s deadline allows for 2000 runs at 20 ms each plus the queue delays.
    ASSERT_TRUE(run.waitForRuns(total, 180)) << run.runs().size();
    EXPECT_EQ(run.stop(pid), 0);
    std::vector<std::string> seen;
    for (const auto& r : run.runs())
        seen.push_back(r.args.at(1));
    std::sort(seen.begin(), seen.end());
    // After sorting, any duplicate sits next to its twin; together with the size check this proves
    // each file ran once.
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "a file ran twice";
    EXPECT_EQ(seen.size(), static_cast<size_t>(total));
}

} // namespace
} // namespace quorandel::testing
