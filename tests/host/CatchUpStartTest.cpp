// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/CatchUpFile.h"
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
#include <gtest/gtest.h>
#include <memory>

namespace quorandel::testing {
namespace {

// Runs of the program, one after another, on one data folder with CATCH_UP=1.
class CatchUpStartTest : public EngineFixture {
protected:
    CatchUpStartTest() { settingsFile = dir.write("quorandel.ini", kSettings); }
    ~CatchUpStartTest() override { program.reset(); }

    static constexpr const char* kSettings =
        "[EXECUTE_SETTINGS]\nCATCH_UP=1\nEXECUTE_QUEUE_DELAY=0\nNOLOCK_WAIT_MS=0\n";

    Program& start() {
        program.reset();
        runner.calls.clear();
        log = std::make_unique<DiagnosticLog>([] { return std::string("12:00:00"); });
        log->setWindowExists(true);
        settings = std::make_unique<Settings>(settingsFile);
        settings->loadAndComplete();
        program = std::make_unique<Program>(
            Program::Services{engine, timers, messages, runner, *log, *settings, {}, {}});
        program->init();
        return *program;
    }
    // The program ends without its stop: nothing more is saved, as after SIGKILL.
    void crash() { program.reset(); }
    std::vector<std::string> runs() const {
        std::vector<std::string> lines;
        for (const auto& call : runner.calls)
            if (call.starts_with("run "))
                lines.push_back(call);
        return lines;
    }
    std::string run(const std::string& path) const { return "run " + formatCommand("cmd %s", path); }
    static std::string at(const std::string& folder, const std::string& name) {
        return platform::withTrailingSeparator(folder) + name;
    }
    bool logHas(const std::string& text) const {
        for (const auto& entry : log->entries())
            if (entry.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Whole at once, as a rename into place: without a delay or a writer wait a file written in place
    // may run half written and then once more, as it should.
    void write(const std::string& path, const std::string& content = "x") const {
        const std::string whole = platform::withTrailingSeparator(dir.str()) + "whole.tmp";
        std::ofstream(whole, std::ios::binary) << content;
        std::filesystem::rename(whole, path);
    }
    // Waits until exactly these files ran, in any order.
    void expectRuns(std::vector<std::string> paths) {
        std::vector<std::string> expected;
        for (const auto& path : paths)
            expected.push_back(run(path));
        std::sort(expected.begin(), expected.end());
        const auto sorted = [this] {
            auto lines = runs();
            std::sort(lines.begin(), lines.end());
            return lines;
        };
        if (!expected.empty()) {
            ASSERT_TRUE(ui.pumpUntil([&] { return runs().size() >= expected.size(); })) << runs().size();
        }
        // Anything more would come with the same hand-over.
        ui.pumpUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(sorted(), expected);
    }

    std::string settingsFile;
    FakeTimerFactory timers;
    FakeUserMessages messages;
    FakeCommandRunner runner;
    std::unique_ptr<DiagnosticLog> log;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Program> program;
};

TEST_F(CatchUpStartTest, FilesThatArriveWhileStoppedRunOnceAtTheNextStart) {
    const auto in = folder("in");
    write(at(in, "before"));
    writeDefinition("in-1", in, "*", 0, 0, "cmd %s");
    start();
    // Without a state yet: what is there counts as seen, and the snapshot is saved at once.
    EXPECT_TRUE(logHas("in-1: no catch-up of files that arrived while the program was stopped: " +
                       catchUpFilePath(captionToFilename("in-1")) + " does not exist yet"));
    expectRuns({});
    EXPECT_TRUE(std::filesystem::exists(catchUpFilePath(captionToFilename("in-1"))));
    program->stop();

    write(at(in, "a"));
    write(at(in, "b"));
    start();
    expectRuns({at(in, "a"), at(in, "b")});
    program->stop();

    // Each ran once: a further start runs nothing, and neither does a file that only changed.
    write(at(in, "before"), "changed");
    start();
    expectRuns({});
    program->stop();
}

// After a crash no file is lost and none that ran before runs again.
TEST_F(CatchUpStartTest, ACrashAfterADispatchLosesNothing) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 2, 0, "cmd %s");
    write(at(in, "kept"));
    start();
    write(at(in, "ran"));
    expectRuns({at(in, "ran")});
    crash();

    write(at(in, "while down"));
    write(at(in, "kept"), "changed while down");
    start();
    expectRuns({at(in, "while down"), at(in, "kept")});
    program->stop();
}

// A file that a dispatch put back in its queue (its writer still at work) has not run: a crash then
// leaves it owed, and the next start runs it.
TEST_F(CatchUpStartTest, AFileStillQueuedAtACrashRunsAtTheNextStart) {
    settingsFile = dir.write("quorandel.ini",
                             "[EXECUTE_SETTINGS]\nCATCH_UP=1\nEXECUTE_QUEUE_DELAY=0\nNOLOCK_WAIT_MS=100\n");
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "cmd %s");
    start();
    runner.writers[at(in, "busy")] = "writer, pid 1";
    write(at(in, "busy"));
    write(at(in, "done"));
    expectRuns({at(in, "done")});
    // Looked at again past the unlock wait: still held, and said so.
    FakeTimer& recheck = *timers.created.back();
    ASSERT_TRUE(ui.pumpUntil([&] { return recheck.enabled(); }));
    runner.clock += std::chrono::seconds(1);
    recheck.fire();
    ASSERT_TRUE(ui.pumpUntil([&] {
        return logHas("Waiting for its writer: " + at(in, "busy") + " (held open by writer, pid 1)");
    }));
    ASSERT_EQ(program->registry().runningMonitors().size(), 1u);
    crash();

    runner.writers.clear();
    start();
    expectRuns({at(in, "busy")});
    program->stop();
}

// A state that does not fit the watcher means no catch-up, with a line naming both; the start saves a
// fresh one, so the next start catches up again.
TEST_F(CatchUpStartTest, AStateThatDoesNotFitStartsAfresh) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "cmd %s");
    const std::string state = catchUpFilePath(captionToFilename("in-1"));
    start();
    program->stop();
    const struct {
        std::function<void()> spoil;
        std::string line;
    } cases[] = {
        {[&] { std::filesystem::resize_file(state, std::filesystem::file_size(state) - 3); },
         state + " is damaged (cut short"},
        {[&] { writeDefinition("in-1", in, "*.txt", 0, 0, "cmd %s"); },
         state + " was saved for another folder, mask or events"},
    };
    for (const auto& c : cases) {
        c.spoil();
        write(at(in, "new.txt"));
        start();
        EXPECT_TRUE(
            logHas("in-1: no catch-up of files that arrived while the program was stopped: " + c.line))
            << c.line;
        expectRuns({});
        program->stop();
        std::filesystem::remove(at(in, "new.txt"));
    }
    write(at(in, "later.txt"));
    start();
    expectRuns({at(in, "later.txt")});
    program->stop();
}

// A state that stops being kept up to date is removed, or a later start would run again what ran
// meanwhile: that of a watcher switched off, and that of every watcher started while CATCH_UP is 0.
TEST_F(CatchUpStartTest, AStateNoLongerKeptIsRemoved) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "cmd %s");
    const std::string state = catchUpFilePath(captionToFilename("in-1"));
    start();
    ASSERT_TRUE(std::filesystem::exists(state));
    writeDefinition("in-1", in, "*", 0, 0, "cmd %s", false);
    program->reloadWatchers();
    EXPECT_FALSE(std::filesystem::exists(state));
    EXPECT_TRUE(logHas("in-1: its catch-up state is removed, as the watcher is switched off"));
    program->stop();

    writeDefinition("in-1", in, "*", 0, 0, "cmd %s");
    start();
    program->stop();
    ASSERT_TRUE(std::filesystem::exists(state));
    settingsFile = dir.write("quorandel.ini", "[EXECUTE_SETTINGS]\nCATCH_UP=0\nEXECUTE_QUEUE_DELAY=0\n");
    start();
    EXPECT_FALSE(std::filesystem::exists(state));
    EXPECT_TRUE(logHas("in-1: its catch-up state is removed, as CATCH_UP is off"));
    program->stop();
}

// A definition that cannot start keeps the watcher's catch-up state. Whole again later in the run, it
// catches up as the start would have; and a watcher waiting for its definition has its state saved at
// the stop, so a file it reported before and that ran at the stop does not run again at the next start.
TEST_F(CatchUpStartTest, ADefinitionThatCannotStartKeepsWhatItsWatcherOwes) {
    const auto in = folder("in");
    const std::string state = catchUpFilePath(captionToFilename("in-1"));
    writeDefinition("in-1", in, "*", 0, 0, "cmd %s");
    start();
    program->stop();

    write(at(in, "while stopped"));
    writeDefinition("in-1", in, "*", 0, 0, "");
    start();
    expectRuns({});
    ASSERT_TRUE(std::filesystem::exists(state));
    writeDefinition("in-1", in, "*", 0, 0, "cmd %s");
    program->reloadWatchers();
    expectRuns({at(in, "while stopped")});
    program->stop();

    settingsFile = dir.write("quorandel.ini",
                             "[EXECUTE_SETTINGS]\nCATCH_UP=1\nEXECUTE_QUEUE_DELAY=60000\nNOLOCK_WAIT_MS=0\n");
    start();
    write(at(in, "queued"));
    ASSERT_TRUE(ui.pumpUntil([&] { return logHas("new file(s): 1"); }));
    writeDefinition("in-1", in, "*", 0, 0, "");
    program->reloadWatchers();
    program->stop();
    expectRuns({at(in, "queued")});
    writeDefinition("in-1", in, "*", 0, 0, "cmd %s");
    start();
    expectRuns({});
    program->stop();
}

// The program's own state files never make the definition folder's watch reload the watchers.
TEST_F(CatchUpStartTest, SavingCausesNoReload) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "cmd %s");
    start();
    FakeTimer& quiet = *timers.created.back();
    ASSERT_EQ(quiet.interval(), 1000);
    write(at(in, "a"));
    expectRuns({at(in, "a")});
    ASSERT_TRUE(ui.pumpUntil([&] { return quiet.enabled(); }));
    quiet.fire();
    EXPECT_FALSE(logHas("Definition files changed on disk"));
    program->stop();
}

} // namespace
} // namespace quorandel::testing
