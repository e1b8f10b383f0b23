#include "pipeline/CommandBound.h"

#include "tests/support/FakeCommandRunner.h"
#include "tests/support/FakeUserMessages.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <set>

namespace quorandel::testing {
namespace {

// The inner runner starts one process per command that does not fail (none for lines in noProcess),
// telling the bound the way the spawner does.
class ProcessStartingRunner final : public CommandRunner {
public:
    explicit ProcessStartingRunner(FakeCommandRunner& calls) : calls_(calls) {}
    int executeCommand(const std::string& line) override {
        const int result = calls_.executeCommand(line);
        if (result == 0 && !noProcess.count(line))
            observer->processStarted(++lastPid);
        return result;
    }
    void executeVerb(const std::string& verb, const std::string& path) override {
        calls_.executeVerb(verb, path);
        observer->processStarted(++lastPid);
    }
    bool fileExists(const std::string& path) override { return calls_.fileExists(path); }
    bool waitForFileUnlock(const std::string&, long long) override { return true; }
    platform::ArgumentLimits argumentLimits() override { return calls_.argumentLimits(); }
    std::string formatCommand(const std::string& c, const std::string& f) override {
        return calls_.formatCommand(c, f);
    }
    std::string formatBatchCommand(const std::string& c, const std::vector<std::string>& f) override {
        return calls_.formatBatchCommand(c, f);
    }
    std::string errorText(int code) override { return calls_.errorText(code); }

    platform::ProcessObserver* observer = nullptr;
    long long lastPid = 100;
    std::set<std::string> noProcess;

private:
    FakeCommandRunner& calls_;
};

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
    FakeUserMessages messages;
    std::vector<std::string> log;
    std::string watcher = "photos";
    CommandBound bound{CommandBound::Services{
        inner, messages, [this](const std::string& s) { log.push_back(s); }, [this] { return watcher; }}};
    std::vector<std::function<void()>> posted;
};

TEST_F(CommandBoundTest, AtMostTheLimitRunAndTheOthersStartInOrderAsRunningOnesEnd) {
    bound.setLimit(2);
    for (const char* line : {"a", "b", "c", "d", "e"})
        EXPECT_EQ(bound.executeCommand(line), 0);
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

TEST_F(CommandBoundTest, OnlyCommandsWithARunningProcessCountAndALateFailureIsShown) {
    bound.setLimit(1);
    inner.noProcess = {"opened-elsewhere"};
    calls.failures["broken"] = 2;
    EXPECT_EQ(bound.executeCommand("opened-elsewhere"), 0);
    EXPECT_EQ(bound.running(), 0u);
    EXPECT_EQ(bound.executeCommand("broken"), 2); // started at once: the dispatch shows its error
    EXPECT_EQ(bound.executeCommand("slow"), 0);
    EXPECT_EQ(bound.executeCommand("broken"), 0);
    bound.executeVerb("open", "/in/x.jpg");
    EXPECT_EQ(bound.waiting(), 2u);

    end(101); // slow: the queued "broken" fails now, is shown, and the verb follows
    EXPECT_EQ(messages.shown, std::vector<std::string>{"error 2"});
    // The late failure names its watcher and command like one at the dispatch.
    EXPECT_EQ(messages.launchErrors, std::vector<std::string>{watcher + " | broken"});
    EXPECT_EQ(calls.calls, (std::vector<std::string>{"run opened-elsewhere", "run broken", "run slow",
                                                     "run broken", "verb open /in/x.jpg"}));
    EXPECT_EQ(bound.running(), 1u);
}

TEST_F(CommandBoundTest, AnExitCodeOrASignalIsLoggedWithTheWatcherAndTheCommand) {
    struct Case {
        platform::ProcessEnd end;
        std::string logged; // empty: nothing
    };
    const std::vector<Case> cases{
        {{false, 0}, ""},
        {{false, 3}, "photos: exit code 3 - cmd '/in/a b.jpg'"},
        {{false, 255}, "photos: exit code 255 - cmd '/in/a b.jpg'"},
        {{true, 9}, "photos: killed by signal 9 - cmd '/in/a b.jpg'"},
    };
    for (const Case& c : cases) {
        log.clear();
        bound.executeCommand("cmd '/in/a b.jpg'");
        end(inner.lastPid, c.end);
        EXPECT_EQ(log, c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged})
            << c.logged;
    }
    log.clear();
    watcher = "scans";
    bound.executeVerb("print", "/in/s.pdf");
    end(inner.lastPid, {false, 1});
    EXPECT_EQ(log, std::vector<std::string>{"scans: exit code 1 - Explorer: (print) /in/s.pdf"});

    // Processes the bound did not start (the command test, say) are none of its business.
    end(4242, {false, 7});
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(CommandBoundTest, WithoutALimitEverythingStartsAtOnce) {
    for (int i = 0; i < 50; ++i)
        bound.executeCommand("c" + std::to_string(i));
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
        const MaxRunningCommands read = readMaxRunningCommands(file);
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
