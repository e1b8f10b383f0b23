// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/CommandBound.h"

#include "tests/support/FakeCommandRunner.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <utility>

namespace quorandel::testing {
namespace {

// The inner runner starts one process per command that does not fail (none for lines in noProcess),
// telling the bound the way the spawner does.
class ProcessStartingRunner final : public CommandRunner {
public:
    explicit ProcessStartingRunner(FakeCommandRunner& calls) : calls_(calls) {}
    std::error_code executeCommand(const CommandToRun& command) override {
        // What happens elsewhere while this command is being launched; its call is recorded after.
        if (auto during = std::exchange(whileLaunching[command.line], {}))
            during();
        const std::error_code result = calls_.executeCommand(command);
        if (!result && !noProcess.count(command.line))
            observer->processStarted(++lastPid);
        return result;
    }
    void executeVerb(const std::string& verb, const std::string& path, const std::string& watcher) override {
        calls_.executeVerb(verb, path, watcher);
        observer->processStarted(++lastPid);
    }
    bool fileExists(const std::string& path) override { return calls_.fileExists(path); }
    std::vector<UnlockWait> waitForFilesUnlock(const std::vector<std::string>& paths, long long) override {
        return std::vector<UnlockWait>(paths.size(), UnlockWait::Unlocked);
    }
    platform::ArgumentLimits argumentLimits() override { return calls_.argumentLimits(); }
    CommandToRun formatCommand(const std::string& c, const std::string& f) override {
        return calls_.formatCommand(c, f);
    }
    CommandToRun formatBatchCommand(const std::string& c, const std::vector<std::string>& f) override {
        return calls_.formatBatchCommand(c, f);
    }
    std::string errorText(const std::error_code& error) override { return calls_.errorText(error); }

    platform::ProcessObserver* observer = nullptr;
    long long lastPid = 100;
    std::set<std::string> noProcess;
    std::map<std::string, std::function<void()>> whileLaunching;

private:
    FakeCommandRunner& calls_;
};

CommandToRun run(const std::string& line, const std::string& watcher = "photos") {
    return {line, {}, {}, watcher};
}

class CommandBoundTest : public ::testing::Test {
protected:
    CommandBoundTest() {
        inner.observer = &bound;
        bound.setPost([this](std::function<void()> step) { posted.push_back(std::move(step)); });
    }
    // What the UI thread does once it gets to the posted steps.
    void runPosted() {
        auto steps = std::move(posted);
        posted.clear();
        for (auto& step : steps)
            step();
    }
    void end(long long pid, platform::ProcessEnd how = {}) {
        bound.processEnded(pid, how);
        runPosted();
    }

    FakeCommandRunner calls;
    ProcessStartingRunner inner{calls};
    std::vector<std::string> log;
    std::vector<std::string> failures; // "watcher | text" as the failure hook got them
    CommandBound bound{CommandBound::Services{
        .inner = inner,
        .appendLog = [this](const std::string& s) { log.push_back(s); },
        .onFailure = [this](const std::string& w,
                            const std::string& text) { failures.push_back(w + " | " + text); },
    }};
    std::vector<std::function<void()>> posted;
};

TEST_F(CommandBoundTest, AtMostTheLimitRunAndTheOthersStartInOrderAsRunningOnesEnd) {
    bound.setLimit(2);
    for (const char* line : {"a", "b", "c", "d", "e"})
        EXPECT_FALSE(bound.executeCommand(run(line)));
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"run a", "run b"}));
    EXPECT_EQ(bound.running(), 2u);
    EXPECT_EQ(bound.waiting(), 3u);

    end(102); // b
    EXPECT_EQ(calls.calls.back(), "run c");
    end(101); // a
    EXPECT_EQ(calls.calls.back(), "run d");
    EXPECT_EQ(bound.running(), 2u);
    EXPECT_EQ(bound.waiting(), 1u);

    // A clean stop starts what is owed, past the limit, and waits for nothing.
    bound.startOwed();
    runPosted();
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"run a", "run b", "run c", "run d", "run e"}));
    EXPECT_EQ(bound.waiting(), 0u);
    EXPECT_EQ(bound.running(), 3u);
    // The log says when each held-back command waits and when it starts.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "photos: waiting for a free slot, 2 running - c",
                       "photos: waiting for a free slot, 2 running - d",
                       "photos: waiting for a free slot, 2 running - e",
                       "photos: started after waiting - c",
                       "photos: started after waiting - d",
                       "photos: started after waiting - e",
                   }));
}

// A command that finds a slot free while one granted before it is still being launched (on another
// watcher's thread, say) goes after that launch, not before it, and says nothing of waiting.
TEST_F(CommandBoundTest, CommandsAreLaunchedInTheOrderTheyCameEvenWhileOneIsBeingLaunched) {
    bound.setLimit(2);
    for (const char* line : {"a", "b", "y"})
        bound.executeCommand(run(line));
    inner.whileLaunching["y"] = [&] {
        end(102); // b ends
        bound.executeCommand(run("z", "scans"));
    };
    end(101); // a ends: y starts
    runPosted();
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"run a", "run b", "run y", "run z"}));
    EXPECT_EQ(bound.running(), 2u);
    EXPECT_EQ(bound.waiting(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"photos: waiting for a free slot, 2 running - y",
                                             "photos: started after waiting - y"}));
}

// A command that cannot start is one log line and one call of the failure hook, whether it starts at
// once or after waiting for a slot; the commands after it go on.
TEST_F(CommandBoundTest, OnlyCommandsWithARunningProcessCountAndEveryLaunchFailureIsLogged) {
    bound.setLimit(1);
    inner.noProcess = {"opened-elsewhere"};
    calls.failures["broken"] = 2;
    EXPECT_FALSE(bound.executeCommand(run("opened-elsewhere")));
    EXPECT_EQ(bound.running(), 0u);
    EXPECT_EQ(bound.executeCommand(run("broken")).value(), 2);
    EXPECT_FALSE(bound.executeCommand(run("slow")));
    EXPECT_FALSE(bound.executeCommand(run("broken", "scans")));
    bound.executeVerb("open", "/in/x.jpg", "scans");
    EXPECT_EQ(bound.waiting(), 2u);
    runPosted();
    const auto cannotStart = [&] {
        std::vector<std::string> lines;
        for (const auto& line : log)
            if (line.find(": cannot start - ") != std::string::npos)
                lines.push_back(line);
        return lines;
    };
    EXPECT_EQ(cannotStart(), std::vector<std::string>{"photos: cannot start - broken: error 2"});

    end(101); // slow: the queued "broken" fails now, and the verb follows
    EXPECT_EQ(cannotStart(), (std::vector<std::string>{"photos: cannot start - broken: error 2",
                                                       "scans: cannot start - broken: error 2"}));
    EXPECT_EQ(failures, (std::vector<std::string>{"photos | cannot start - broken: error 2",
                                                  "scans | cannot start - broken: error 2"}));
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"run opened-elsewhere", "run broken", "run slow",
                                                     "run broken", "verb open /in/x.jpg"}));
    EXPECT_EQ(bound.running(), 1u);

    // A template that cannot be split says why.
    log.clear();
    end(inner.lastPid);
    calls.failures["cmd 'open"] = EINVAL;
    bound.executeCommand({"cmd 'open", {}, "Unmatched single quote in command line", "scans"});
    runPosted();
    EXPECT_EQ(cannotStart(), std::vector<std::string>{
                                 "scans: cannot start - cmd 'open: Unmatched single quote in command line"});
}

platform::ProcessEnd ending(bool signalled, int code, long long timedOutAfterMs = 0,
                            std::string errorOutput = {}, unsigned long long dropped = 0) {
    platform::ProcessEnd end;
    end.signalled = signalled;
    end.code = code;
    end.timedOutAfterMs = timedOutAfterMs;
    end.errorOutput = std::move(errorOutput);
    end.errorOutputDropped = dropped;
    return end;
}

// A failure's line, then what the command wrote to standard error; a success says nothing at all.
TEST_F(CommandBoundTest, AFailedEndIsLoggedWithTheWatcherTheCommandAndItsStandardError) {
    struct Case {
        platform::ProcessEnd end;
        std::vector<std::string> logged;
    };
    const std::vector<Case> cases{
        {ending(false, 0, 0, "a warning\n"), {}},
        {ending(false, 3), {"photos: exit code 3 - cmd '/in/a b.jpg'"}},
        {ending(false, 255, 0, "convert: no such image\r\nsecond\n"),
         {"photos: exit code 255 - cmd '/in/a b.jpg'", "photos: stderr: convert: no such image",
          "photos: stderr: second"}},
        {ending(true, 9), {"photos: killed by signal 9 - cmd '/in/a b.jpg'"}},
        {ending(true, 15, 1500, "tail of a line\nlast", 70000),
         {"photos: timed out after 1500 ms - cmd '/in/a b.jpg'",
          "photos: stderr: (70015 earlier bytes of standard error not shown)", "photos: stderr: last"}},
    };
    for (const Case& c : cases) {
        log.clear();
        failures.clear();
        bound.executeCommand(run("cmd '/in/a b.jpg'"));
        end(inner.lastPid, c.end);
        EXPECT_EQ(log, c.logged) << c.end.code;
        EXPECT_EQ(failures.size(), c.logged.empty() ? 0u : 1u);
    }
    log.clear();
    bound.executeVerb("print", "/in/s.pdf", "scans");
    end(inner.lastPid, ending(false, 1));
    EXPECT_EQ(log, std::vector<std::string>{"scans: exit code 1 - Explorer: (print) /in/s.pdf"});

    // Processes the bound did not start (the command test, say) are none of its business.
    end(4242, ending(false, 7));
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(CommandBoundTest, WithoutALimitEverythingStartsAtOnce) {
    for (int i = 0; i < 50; ++i)
        bound.executeCommand(run("c" + std::to_string(i)));
    EXPECT_EQ(calls.calls.size(), 50u);
    EXPECT_EQ(bound.waiting(), 0u);
    EXPECT_EQ(bound.running(), 50u);
}

TEST(MaxRunningCommands, IsAnOptionalKeyOfTheExecuteSettings) {
    struct Case {
        std::string file;
        long long value;
        bool error;
    };
    const std::vector<Case> cases{
        {"[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=0\n", 0, false},
        {"[EXECUTE_SETTINGS]\nmax_running_commands = 4\n", 4, false},
        {"[UI_SETTINGS]\nMAX_RUNNING_COMMANDS=4\n", 0, false},
        {"[EXECUTE_SETTINGS]\nMAX_RUNNING_COMMANDS=four\n", 0, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string file = dir.write("quorandel.ini", c.file);
        Settings settings(file);
        settings.loadAndComplete();
        const MaxRunningCommands read = readMaxRunningCommands(settings);
        EXPECT_EQ(read.value, c.value) << c.file;
        if (c.error) {
            EXPECT_NE(read.error.find("MAX_RUNNING_COMMANDS in " + file), std::string::npos) << read.error;
            EXPECT_NE(read.error.find("''four'' is not a valid integer value"), std::string::npos);
        } else {
            EXPECT_EQ(read.error, "") << c.file;
        }
    }
}

} // namespace
} // namespace quorandel::testing
