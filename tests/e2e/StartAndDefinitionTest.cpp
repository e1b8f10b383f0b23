// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/ProgramRun.h"
#include "tests/support/DefinitionText.h"
#include "tests/support/Unprivileged.h"
#include "tests/support/WaitFor.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quorandel::testing {
namespace {

const std::string STARTED = "watcher(s) running";

std::string settings(int queueDelay) {
    return "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=0\nEXECUTE_QUEUE_DELAY=" + std::to_string(queueDelay) + "\n";
}

void touch(const std::string& path) {
    std::ofstream(path, std::ios::binary | std::ios::app) << "x";
}

std::vector<std::string> argsAfterProgram(const ProbeRun& run) {
    return {run.args.begin() + 1, run.args.end()};
}

// Whether the process holds an flock, as the kernel lists it.
bool holdsFlock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access;
        long holder = 0;
        if (fields >> number >> kind >> mode >> access >> holder && kind == "FLOCK" && holder == pid)
            return true;
    }
    return false;
}

// How many reloads of definitions changed on disk have ended: each ends with the watcher list.
size_t reloadsDone(const std::string& output) {
    const std::string reloaded = "Definition files changed on disk; the watchers are reloaded";
    size_t done = 0;
    for (auto at = output.find(reloaded); at != std::string::npos;) {
        const auto next = output.find(reloaded, at + reloaded.size());
        const std::string after = output.substr(at, next == std::string::npos ? next : next - at);
        if (after.find("Watcher: ") != std::string::npos || after.find("No watcher yet") != std::string::npos)
            ++done;
        at = next;
    }
    return done;
}

class StartAndDefinitionTest : public ::testing::Test {
protected:
    ProgramRun run;
};

// The loader read a complete definition just before; the one without [Action] must not run its command.
TEST_F(StartAndDefinitionTest, ADefinitionWithoutCommandIsNotStartedAndBorrowsNothing) {
    const std::string full = run.folder("full"), bare = run.folder("bare");
    run.writeSettings(settings(200));
    run.writeDefinition("full-1", full, "*", 0, 0, run.probe() + " FULL %s");
    std::ofstream(run.installDir() + "/bare-1.qd.ini")
        << "[FolderInfo]\ntxtFolder=" << bare << "\ncbxType=*\n[Event]\ncbxEvent=0\n";
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    EXPECT_TRUE(run.waitForOutput("Watcher: bare-1   [ERROR] Not started: txtCommand missing or empty in " +
                                  run.installDir() + "/bare-1.qd.ini"));
    EXPECT_TRUE(run.waitForOutput("Watcher: full-1\n"));
    touch(full + "/1");
    ASSERT_TRUE(run.waitForRuns(1));
    // Had the bare watcher been started, its file would run within its delay, before the next one.
    touch(bare + "/2");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    touch(full + "/3");
    ASSERT_TRUE(run.waitForRuns(2));
    EXPECT_EQ(run.stop(pid), 0);
    const auto runs = run.runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(argsAfterProgram(runs[0]), (std::vector<std::string>{"FULL", full + "/1"}));
    EXPECT_EQ(argsAfterProgram(runs[1]), (std::vector<std::string>{"FULL", full + "/3"}));
}

// Values that used to start a watcher that never ran anything (an event or run mode outside its list) or
// whose every file then failed (an unmatched quote), and files that are no definition (30 MB of junk, a
// pipe, a link to nothing, also when they arrive later): each is an error in the watcher's row and the
// log, naming the file, and none of them holds up the watcher that is fine.
TEST_F(StartAndDefinitionTest, BadValuesAndFilesThatAreNoDefinitionAreErrorsThatHoldNothingUp) {
    namespace fs = std::filesystem;
    const std::string in = run.folder("in");
    const std::string app = run.installDir();
    run.writeSettings(settings(200));
    run.writeDefinition("good", in, "*", 0, 0, run.probe() + " %s");
    run.writeDefinition("ev", in, "*", 7, 0, run.probe() + " EV %s");
    std::ofstream(app + "/act.qd.ini")
        << "[FolderInfo]\ntxtFolder=" << in << "\n[Event]\ncbxEvent=2\n"
        << "[Action]\ncbxAction=abc\ntxtCommand=" << run.probe() << " ACT %s\n";
    run.writeDefinition("quote", in, "*", 0, 0, run.probe() + " QUOTE \"%s");
    {
        std::ofstream junk(app + "/junk.qd.ini", std::ios::binary);
        const std::string block(1024 * 1024, 'j');
        for (int i = 0; i < 30; ++i)
            junk << block;
    }
    ASSERT_EQ(::mkfifo((app + "/pipe.qd.ini").c_str(), 0600), 0);
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED)) << run.errorOutput();
    const std::string said[] = {
        "1 watcher(s) running",
        "Watcher: ev   [ERROR] cbxEvent must be 0, 1 or 2 (found 7) in " + app + "/ev.qd.ini",
        "Watcher: act   [ERROR] cbxAction must be 0 or 1 (found abc) in " + app + "/act.qd.ini",
        "Watcher: quote   [ERROR] txtCommand cannot be split into words (Unmatched double quote in command "
        "line) in " +
            app + "/quote.qd.ini",
        "Watcher: junk   [ERROR] Unable to read " + app + "/junk.qd.ini: larger than 1 MiB",
        "Watcher: pipe   [ERROR] Unable to read " + app + "/pipe.qd.ini: not a regular file",
        "loadMonitor: cbxEvent must be 0, 1 or 2 (found 7) in " + app + "/ev.qd.ini",
    };
    for (const auto& line : said)
        EXPECT_TRUE(run.waitForOutput(line, 0, 5)) << line << "\n" << run.errorOutput();
    EXPECT_TRUE(run.waitForOutput("Watcher: good\n", 0, 5)) << run.errorOutput();

    // Arriving later, through the reload of definitions changed on disk.
    fs::create_symlink(app + "/gone.ini", app + "/link.qd.ini");
    ASSERT_EQ(::mkfifo((app + "/later.qd.ini").c_str(), 0600), 0);
    EXPECT_TRUE(run.waitForOutput("Definition files changed on disk")) << run.errorOutput();
    EXPECT_TRUE(run.waitForOutput("Watcher: link   [ERROR] Unable to read " + app +
                                  "/link.qd.ini: No such file or directory"))
        << run.errorOutput();
    EXPECT_TRUE(run.waitForOutput("Watcher: later   [ERROR] Unable to read " + app +
                                  "/later.qd.ini: not a regular file"))
        << run.errorOutput();

    touch(in + "/1");
    ASSERT_TRUE(run.waitForRuns(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(run.stop(pid), 0);
    const auto runs = run.runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(argsAfterProgram(runs[0]), (std::vector<std::string>{in + "/1"}));
}

TEST_F(StartAndDefinitionTest, SettingsThatCannotWorkStopStartUpNamingTheSetting) {
    const std::string in = run.folder("in");
    run.writeDefinition("in-1", in, "*", 0, 0, run.probe() + " %s");
    const std::pair<const char*, const char*> cases[] = {
        {"EXECUTE_QUEUE_DELAY=-1", "EXECUTE_QUEUE_DELAY in "},
        {"RETRY_TIME_MS=-5", "RETRY_TIME_MS in "},
        {"NOLOCK_WAIT_MS=2 s", "NOLOCK_WAIT_MS in "},
    };
    size_t instance = 0;
    for (const auto& [line, named] : cases) {
        run.writeSettings(std::string("[EXECUTE_SETTINGS]\n") + line + "\n");
        const pid_t pid = run.start();
        EXPECT_EQ(run.wait(pid), 1) << line;
        const std::string output = run.errorOutput(instance++);
        EXPECT_NE(output.find(named + run.settingsFile() + ": "), std::string::npos) << output;
        EXPECT_EQ(output.find(STARTED), std::string::npos) << output;
    }
}

// The settings file is written only to add a missing key: a complete one stays the very file, an
// incomplete one keeps its owner (the program runs as root here) and mode, and one made read-only is
// left alone with the system's reason said.
TEST_F(StartAndDefinitionTest, TheSettingsFileIsWrittenOnlyWhenItLacksAKey) {
    namespace fs = std::filesystem;
    run.writeDefinition("in-1", run.folder("in"), "*", 0, 0, run.probe() + " %s");
    const std::string complete =
        settings(200) + "RETRY_TIME_MS=30000\n[UI_SETTINGS]\nDROPDOWN_FILE_TYPES=*.txt\n";
    const std::string partial = "[UI_SETTINGS]\nDROPDOWN_FILE_TYPES=*.txt\n";
    const std::string completed = partial + "[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=2000\n"
                                            "EXECUTE_QUEUE_DELAY=1000\nRETRY_TIME_MS=30000\n";
    struct Case {
        std::string content;
        mode_t mode;
        std::string after;
        std::string said;
    };
    const Case cases[] = {
        {complete, 0640, complete, ""},
        {partial, 0640, completed, ""},
        {partial, 0444, partial, "Unable to write to " + run.settingsFile() + ": Permission denied"},
    };
    size_t instance = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content + std::to_string(c.mode));
        fs::remove(run.settingsFile());
        run.writeSettings(c.content);
        ASSERT_EQ(::chmod(run.settingsFile().c_str(), c.mode), 0);
        const bool asRoot = ::geteuid() == 0;
        if (asRoot) {
            ASSERT_EQ(::chown(run.settingsFile().c_str(), 65534, 65534), 0);
        }
        struct stat before {};
        ::stat(run.settingsFile().c_str(), &before);
        const pid_t pid = run.start();
        ASSERT_TRUE(run.waitForOutput("Watcher: in-1\n", instance));
        EXPECT_EQ(run.stop(pid), 0);
        const std::string output = run.errorOutput(instance++);
        if (!c.said.empty()) {
            EXPECT_NE(output.find(c.said), std::string::npos) << output;
        }
        struct stat after {};
        ::stat(run.settingsFile().c_str(), &after);
        std::ifstream in(run.settingsFile(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.after);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        if (c.after == c.content) {
            EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        }
    }
}

// The first instance is frozen right after it took the lock, in the middle of a long start-up.
TEST_F(StartAndDefinitionTest, ASecondStartDuringAStartUpHandsOver) {
    const std::string big = run.folder("big");
    for (int i = 0; i < 20000; ++i)
        std::ofstream(big + "/f" + std::to_string(i));
    run.writeSettings(settings(200));
    run.writeDefinition("big-1", big, "*", 0, 0, run.probe() + " %s");
    const pid_t first = run.start();
    ASSERT_TRUE(waitFor([&] { return holdsFlock(first) || !run.running(first); }, std::chrono::seconds(20)));
    kill(first, SIGSTOP);
    const pid_t second = run.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(first, SIGCONT);
    EXPECT_EQ(run.wait(second), 0) << run.errorOutput(1);
    EXPECT_TRUE(run.waitForOutput("Watcher list requested"));
    EXPECT_TRUE(run.waitForOutput("Watcher: big-1"));
    EXPECT_EQ(run.stop(first), 0);
}

// Someone holds the lock but never answers: the second start says so and fails.
TEST_F(StartAndDefinitionTest, ASecondStartThatCannotHandOverFails) {
    const std::string lockPath = run.dir().str() + "/run/Quorandel.FrmInstance.lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const pid_t second = run.start();
    EXPECT_EQ(run.wait(second, 40), 1);
    ::close(lock);
    EXPECT_NE(run.errorOutput().find("Quorandel is already running, but the hand-over to it failed: "),
              std::string::npos)
        << run.errorOutput();
    EXPECT_EQ(run.errorOutput().find(STARTED), std::string::npos);
}

// Nobody reads the program's standard error any more; it goes on watching, and the commands it starts
// get the default signal dispositions, not what the program chose for itself.
TEST_F(StartAndDefinitionTest, AClosedStandardErrorNeverEndsTheProgram) {
    const std::string in = run.folder("in");
    const std::string status = run.dir().str() + "/status.txt";
    run.writeSettings(settings(50));
    run.writeDefinition("in-1", in, "*.dat", 0, 0, run.probe() + " %s");
    run.writeDefinition("status-1", in, "*.status", 0, 0,
                        "sh -c 'grep -E \"^Sig(Ign|Blk):\" /proc/self/status > " + status + "'");
    run.closedStandardError = true;
    const pid_t pid = run.start();
    // The watch is armed at some point after the start; the first file after it runs. Files come a
    // quiet time apart: a steady stream would keep restarting the watcher's delay.
    int n = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            touch(in + "/" + std::to_string(n++) + ".dat");
            return waitFor([&] { return run.runs().size() >= 1 || !run.running(pid); },
                           std::chrono::milliseconds(300));
        },
        std::chrono::seconds(20)));
    ASSERT_TRUE(run.running(pid));
    touch(in + "/a.status");
    ASSERT_TRUE(waitFor([&] { return run.dir().read("status.txt").find("SigBlk") != std::string::npos; }));
    const size_t before = run.runs().size();
    touch(in + "/last.dat");
    ASSERT_TRUE(run.waitForRuns(before + 1));
    EXPECT_TRUE(run.running(pid));
    EXPECT_EQ(run.stop(pid), 0);
    // Signals 32 and 33 belong to the C library, which keeps them ignored in every child it spawns.
    const std::string text = run.dir().read("status.txt");
    const auto mask = [&](const std::string& name) {
        const auto at = text.find(name + ":\t");
        return at == std::string::npos ? ~0ULL
                                       : std::stoull(text.substr(at + name.size() + 2, 16), nullptr, 16);
    };
    EXPECT_EQ(mask("SigBlk"), 0u) << text;
    EXPECT_EQ(mask("SigIgn") & ~0x180000000ULL, 0u) << text;
}

// Nobody reads the program's standard error, yet it is still open: lines are dropped, never waited for.
TEST_F(StartAndDefinitionTest, AStandardErrorNobodyReadsNeverHaltsTheProgram) {
    const std::string in = run.folder("in");
    run.writeSettings(settings(300));
    // One batch command line for many long names: each is one long log line.
    run.writeDefinition("in-1", in, "*.dat", 0, 1, run.probe() + " %s");
    run.unreadStandardError = true;
    const pid_t pid = run.start();
    run.unreadStandardError = false;
    const auto filesRun = [&] {
        size_t n = 0;
        for (const auto& r : run.runs())
            n += r.args.size() - 1;
        return n;
    };
    // The watch is armed at some point after the start; the first file after it runs.
    int n = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            touch(in + "/first" + std::to_string(n++) + ".dat");
            return filesRun() >= 1;
        },
        std::chrono::seconds(60)));
    // Those touched before the watch was armed are its snapshot; let the last batch of the others run.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Far more than the pipe and what the program keeps waiting for it.
    const std::string longName(240, 'n');
    size_t total = filesRun();
    for (int round = 0; round < 8; ++round) {
        for (int i = 0; i < 1000; ++i)
            touch(in + "/" + longName + std::to_string(round) + "-" + std::to_string(i) + ".dat");
        total += 1000;
        ASSERT_TRUE(waitFor([&] { return filesRun() >= total; }, std::chrono::seconds(60))) << filesRun();
    }
    ASSERT_TRUE(run.running(pid));
    // A second start is handed over to it.
    const pid_t second = run.start();
    EXPECT_EQ(run.wait(second), 0) << run.errorOutput(1);
    // Once the pipe is read again, what waited follows, and the next line says how many were lost.
    std::string after;
    ASSERT_TRUE(waitFor([&] {
        after += run.drainStandardError();
        touch(in + "/last" + std::to_string(n++) + ".dat");
        return after.find(" dropped: standard error was full\n") != std::string::npos;
    })) << after.size();
    EXPECT_EQ(run.stop(pid), 0);
}

// A definition that cannot start for a while, or that vanishes and is written again, loses nothing: the
// file that arrived meanwhile runs once when the definition is whole again, what was there before never
// runs, and the catch-up state is kept throughout. Run by a user whom file permissions bind, so that a
// definition made unreadable is unreadable.
TEST(BrokenDefinitionTest, AFileThatArrivedWhileTheDefinitionWasBrokenRunsOnceItIsWholeAgain) {
    using Step = std::function<void(ProgramRun & run, const std::string& definition, const std::string& in)>;
    const auto whole = [](ProgramRun& run, const std::string&, const std::string& in) {
        run.writeDefinition("in-1", in, "*", 0, 0, run.probe() + " %s");
    };
    const struct {
        std::string name;
        Step breakIt, restore;
    } cases[] = {
        {"txtCommand blanked",
         [](ProgramRun& run, const std::string&, const std::string& in) {
             run.writeDefinition("in-1", in, "*", 0, 0, "");
         },
         whole},
        {"written in two halves",
         [](ProgramRun& run, const std::string& definition, const std::string& in) {
             const std::string text = definitionText(in, "*", 0, 0, run.probe() + " %s");
             std::ofstream(definition, std::ios::binary) << text.substr(0, text.find("txtCommand"));
         },
         whole},
        {"deleted and written again",
         [](ProgramRun&, const std::string& definition, const std::string&) {
             std::filesystem::remove(definition);
         },
         whole},
        // The mode alone changes nothing the data folder's watch reloads for: another definition does.
        {"unreadable",
         [](ProgramRun& run, const std::string& definition, const std::string&) {
             ::chmod(definition.c_str(), 0);
             run.writeDefinition("other-1", run.folder("other"), "*", 0, 0, run.probe() + " %s");
         },
         [](ProgramRun& run, const std::string& definition, const std::string&) {
             ::chmod(definition.c_str(), 0644);
             std::filesystem::remove(run.dataDir() + "/other-1.qd.ini");
         }},
    };
    for (const auto& c : cases) {
        const std::string outcome = runUnprivileged([&]() -> std::string {
            ProgramRun run;
            const std::string in = run.folder("in");
            const std::string definition = run.dataDir() + "/in-1.qd.ini";
            run.writeSettings("[EXECUTE_SETTINGS]\nCATCH_UP=1\nNOLOCK_WAIT_MS=0\nEXECUTE_QUEUE_DELAY=200\n");
            touch(in + "/old");
            whole(run, definition, in);
            const pid_t pid = run.start();
            if (!run.waitForOutput(STARTED))
                return "not started: " + run.errorOutput();
            touch(in + "/before");
            if (!run.waitForRuns(1))
                return "nothing ran: " + run.errorOutput();
            c.breakIt(run, definition, in);
            if (!waitFor([&] { return reloadsDone(run.errorOutput()) >= 1; }))
                return "no reload after the definition broke: " + run.errorOutput();
            const std::string afterBreak = run.errorOutput().substr(
                run.errorOutput().find("Definition files changed on disk; the watchers are reloaded"));
            if (afterBreak.find("Watcher: in-1\n") != std::string::npos)
                return "the definition did not break: " + afterBreak;
            if (!std::filesystem::exists(definition + ".catchup"))
                return "the catch-up state is gone";
            touch(in + "/meanwhile");
            c.restore(run, definition, in);
            if (!waitFor([&] { return reloadsDone(run.errorOutput()) >= 2; }))
                return "no reload after the definition was whole again: " + run.errorOutput();
            if (!run.waitForRuns(2))
                return "the file that arrived meanwhile did not run: " + run.errorOutput();
            touch(in + "/after");
            if (!run.waitForRuns(3))
                return "the watcher does not run on: " + run.errorOutput();
            if (run.stop(pid) != 0)
                return "no clean stop: " + run.errorOutput();
            std::map<std::string, int> ran;
            for (const auto& r : run.runs())
                ++ran[r.args.at(1).substr(in.size() + 1)];
            std::string text;
            for (const auto& [file, times] : ran)
                text += file + " " + std::to_string(times) + "; ";
            return text;
        });
        EXPECT_EQ(outcome, "after 1; before 1; meanwhile 1; ") << c.name;
    }
}

} // namespace
} // namespace quorandel::testing
