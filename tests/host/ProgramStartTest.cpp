// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/Program.h"
#include "pipeline/FormatCommand.h"
#include "platform/PathRules.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/FakeCommandRunner.h"
#include "tests/support/FakeTimer.h"
#include "tests/support/FakeUserMessages.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace quorandel::testing {
namespace {

// Start-up without a display, on a data folder of its own.
class ProgramStartTest : public EngineFixture {
protected:
    ProgramStartTest() { log.setWindowExists(true); }
    ~ProgramStartTest() override { program.reset(); }

    void writeDefinition(const std::string& caption, const std::string& folder, const std::string& command,
                         bool enabled = true) const {
        EngineFixture::writeDefinition(caption, folder, "*", 0, 0, command, enabled);
    }
    // showWindow: the host's watcher list; none without a display.
    Program& start(const std::string& settingsText, std::function<void()> showWindow = {}) {
        settings = std::make_unique<Settings>(dir.write("quorandel.ini", settingsText));
        settings->loadAndComplete();
        program = std::make_unique<Program>(Program::Services{engine,
                                                              timers,
                                                              messages,
                                                              runner,
                                                              log,
                                                              *settings,
                                                              {},
                                                              std::move(showWindow),
                                                              {},
                                                              manualPageInstalled});
        return *program;
    }
    std::vector<std::string> logged() const {
        std::vector<std::string> lines(log.entries().rbegin(), log.entries().rend());
        for (auto& line : lines)
            line = line.substr(line.find(": ") + 2);
        return lines;
    }
    bool logHas(const std::string& line) const {
        const auto lines = logged();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    FakeTimerFactory timers;
    FakeUserMessages messages;
    FakeCommandRunner runner;
    DiagnosticLog log{[] { return std::string("12:00:00"); }};
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Program> program;
    bool manualPageInstalled = false;
};

// A timer that could not work, or an unlock wait that is no number, stops start-up before any watcher
// starts, with an error naming the setting.
TEST_F(ProgramStartTest, StartUpRefusesSettingsItCannotUse) {
    writeDefinition("in-1", folder("in"), "cmd %s");
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"EXECUTE_QUEUE_DELAY=-1",
         "EXECUTE_QUEUE_DELAY in <file>: -1 is negative; give 0 or more milliseconds"},
        {"RETRY_TIME_MS=-30000", "RETRY_TIME_MS in <file>: -30000 is negative; give 0 or more milliseconds"},
        {"EXECUTE_QUEUE_DELAY=10 s", "EXECUTE_QUEUE_DELAY in <file>: ''10 s'' is not a valid integer value"},
        {"NOLOCK_WAIT_MS=2.5", "NOLOCK_WAIT_MS in <file>: ''2.5'' is not a valid integer value"},
        {"NOLOCK_WAIT_MS=-1", ""},
        {"EXECUTE_QUEUE_DELAY=0", ""},
    };
    for (const Case& c : cases) {
        Program& p = start(std::string("[EXECUTE_SETTINGS]\n") + c.line + "\n");
        std::string error;
        try {
            p.init();
        } catch (const std::runtime_error& e) {
            error = e.what();
            error.replace(error.find(settings->path()), settings->path().size(), "<file>");
        }
        EXPECT_EQ(error, c.error) << c.line;
        EXPECT_EQ(p.registry().runningMonitors().size(), error.empty() ? 1u : 0u) << c.line;
    }
}

TEST_F(ProgramStartTest, EveryStartListsEachWatcherWithItsMark) {
    const auto in = folder("in");
    writeDefinition("running", in, "cmd %s");
    writeDefinition("off", in, "cmd %s", false);
    writeDefinition("gone", dir.str() + "/missing", "cmd %s");
    writeDefinition("empty", in, "");
    writeDefinition("long", in, "cmd " + std::string(2100, 'x'));
    start("").init();
    EXPECT_EQ(program->registry().runningMonitors().size(), 2u);
    EXPECT_TRUE(logHas("Watcher: running"));
    EXPECT_TRUE(logHas("Watcher: off   [disabled]"));
    EXPECT_TRUE(logHas("Watcher: gone   [PATH NOT FOUND]"));
    EXPECT_TRUE(logHas("Watcher: empty   [ERROR] Not started: txtCommand missing or empty in " +
                       captionToFilename("empty")));
    EXPECT_TRUE(logHas("Watcher: long   (txtCommand was cut to 2047 characters)"));
}

// Where README.md is (a build from the source) it shows one; an installed copy has the manual page.
TEST_F(ProgramStartTest, WithoutAnyWatcherItSaysWhereOneGoes) {
    start("").init();
    const std::string where = "No watcher yet: each watcher is a file <caption>.qd.ini in " +
                              platform::withTrailingSeparator(dataDir());
    EXPECT_TRUE(logHas(where + " (README.md, \"Writing a watcher by hand\", shows one)"));
    program.reset();
    manualPageInstalled = true;
    start("").init();
    EXPECT_TRUE(logHas(where + " (man quorandel, \"EXAMPLES\", shows one)"));
    const auto lines = logged();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         where + " (README.md, \"Writing a watcher by hand\", shows one)"),
              1);
}

// A second start shows the list, rebuilt from the definitions on disk; other commands do nothing.
TEST_F(ProgramStartTest, ASecondStartShowsTheRebuiltList) {
    const auto in = folder("in");
    writeDefinition("first", in, "cmd %s");
    int shown = 0;
    start("", [&] { ++shown; }).init();
    const std::size_t rowsAtStart = program->registry().rows().size();
    writeDefinition("added later", in, "cmd %s");
    const std::pair<InstanceCommand, int> cases[] = {
        {INST_INIT, 0}, {INST_PARAM, 0}, {INST_CONFIG, 0}, {INST_DEFAULT, 1}, {INST_POPUP, 1},
    };
    for (const auto& [command, shows] : cases) {
        shown = 0;
        program->onInstanceCommand(command);
        EXPECT_EQ(shown, shows) << int(command);
    }
    EXPECT_EQ(program->registry().rows().size(), rowsAtStart + 1);
    EXPECT_FALSE(logHas("Watcher list requested; without a display it is written here:"));
}

// A file reported while its delay still runs is owed its command: the stop runs it, fired timer or not.
TEST_F(ProgramStartTest, TheStopRunsWhatIsStillQueued) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "cmd %s");
    start("").init();
    std::ofstream(testing::joinPath(in, "a")) << "a";
    ASSERT_TRUE(ui.pumpUntil([this] { return logHas("new file(s): 1"); }));
    EXPECT_TRUE(runner.calls.empty());
    program->stop();
    const std::string run = "run " + formatCommand("cmd %s", testing::joinPath(in, "a"));
    EXPECT_NE(std::find(runner.calls.begin(), runner.calls.end(), run), runner.calls.end());
}

// A command that cannot start reaches the log and the failure handler the windows install, and the
// next file runs at once; no box is shown.
TEST_F(ProgramStartTest, ALaunchFailureGoesToTheLogAndTheFailureHandler) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "cmd %s");
    start("[EXECUTE_SETTINGS]\nEXECUTE_QUEUE_DELAY=0\nNOLOCK_WAIT_MS=0\n").init();
    std::vector<std::string> failures;
    program->setFailureHandler([&](const std::string& watcher, const std::string& text) {
        failures.push_back(watcher + " | " + text);
    });
    const std::string line = formatCommand("cmd %s", testing::joinPath(in, "a"));
    runner.failures[line] = 2;
    std::ofstream(testing::joinPath(in, "a")) << "a";
    ASSERT_TRUE(ui.pumpUntil([&] { return !failures.empty(); }));
    EXPECT_EQ(failures, std::vector<std::string>{"in-1 | cannot start - " + line + ": error 2"});
    EXPECT_TRUE(logHas("in-1: cannot start - " + line + ": error 2"));
    EXPECT_TRUE(messages.shown.empty());
}

// Definitions edited, added or removed by hand take effect after a quiet second, with no window shown;
// other files of the data folder and the program's own writes (each followed by its own reload) cause
// no reload.
TEST_F(ProgramStartTest, DefinitionsChangedOnDiskAreReloadedOnTheirOwn) {
    const auto in = folder("in");
    writeDefinition("first", in, "cmd %s");
    int shown = 0;
    start("", [&] { ++shown; }).init();
    FakeTimer& quiet = *timers.created.back();
    ASSERT_EQ(quiet.interval(), 1000);
    const std::string reloaded = "Definition files changed on disk; the watchers are reloaded";
    const auto reloads = [&] {
        const auto lines = logged();
        return std::count(lines.begin(), lines.end(), reloaded);
    };
    // Waits for the folder's report, then lets the quiet second pass.
    const auto settle = [&] {
        ASSERT_TRUE(ui.pumpUntil([&] { return quiet.enabled(); }));
        quiet.fire();
    };

    std::ofstream(dataDir() + "/Debug.txt") << "not a definition";
    settle();
    EXPECT_EQ(reloads(), 0);

    writeDefinition("added", in, "cmd %s");
    settle();
    EXPECT_EQ(reloads(), 1);
    EXPECT_EQ(program->registry().runningMonitors().size(), 2u);

    writeDefinition("added", in, "other %s");
    program->reloadWatchers();
    settle();
    EXPECT_EQ(reloads(), 1);

    std::filesystem::remove(captionToFilename("first"));
    settle();
    EXPECT_EQ(reloads(), 2);
    ASSERT_EQ(program->registry().runningMonitors().size(), 1u);
    EXPECT_NE(program->registry().findMonitor("added"), nullptr);
    EXPECT_EQ(shown, 0);
}

} // namespace
} // namespace quorandel::testing
