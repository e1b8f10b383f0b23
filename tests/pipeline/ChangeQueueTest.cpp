// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/ChangeQueue.h"

#include "engine/FileChangesMonitor.h"
#include "pipeline/BatchSplit.h"
#include "pipeline/InlineDispatchExecutor.h"
#include "platform/PathRules.h"
#include "tests/pipeline/PipelineFixture.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

namespace quorandel::testing {
namespace {

// A monitor as the queue sees it: the test sets the files of its next hand-over.
class FakeMonitor final : public ChangeSource {
public:
    FakeMonitor(std::string name, bool newFiles, bool changedFiles)
        : name_(std::move(name)), newFiles_(newFiles), changedFiles_(changedFiles) {}

    const std::string& name() const override { return name_; }
    bool watchingNewFiles() const override { return newFiles_; }
    bool watchingAttributes() const override { return changedFiles_; }
    std::vector<std::string> collectNewFiles() override {
        asked.push_back("new");
        if (!readError.empty())
            throw std::runtime_error(readError);
        return added;
    }
    std::vector<std::string> collectChangedFiles() override {
        asked.push_back("changed");
        return changed;
    }
    void resetFileLists() override {
        asked.push_back("reset");
        added.clear();
        changed.clear();
    }

    std::vector<std::string> added, changed;
    std::vector<std::string> asked; // what the queue called, in order
    std::string readError;          // the folder cannot be read: the lists are asked for in vain

private:
    std::string name_;
    bool newFiles_;
    bool changedFiles_;
};

// A queue over fake monitors, fake timers and definitions held in memory: everything runs on the test's
// thread, and nothing touches the disk.
class QueueBench {
public:
    static constexpr const char* kDataFolder = "/data/";

    QueueBench() {
        runner.existing.emplace();
        queue.setDelay(1000);
    }

    static std::string definitionFile(const std::string& caption) {
        return kDataFolder + caption + kDefinitionSuffix;
    }
    void define(const std::string& caption, int action, const std::string& command) {
        WatcherDefinition definition;
        definition.setRunModeIndex(action);
        definition.setCommand(command);
        definitions[definitionFile(caption)] = definition;
    }
    FakeMonitor& watch(const std::string& caption, bool newFiles = true, bool changedFiles = false) {
        monitors.push_back(std::make_unique<FakeMonitor>(caption, newFiles, changedFiles));
        return *monitors.back();
    }
    // A hand-over of these files; from now on they exist.
    void report(FakeMonitor& monitor, const std::vector<std::string>& added,
                const std::vector<std::string>& changed = {}) {
        monitor.added = added;
        monitor.changed = changed;
        runner.existing->insert(added.begin(), added.end());
        runner.existing->insert(changed.begin(), changed.end());
        queue.monitorChanged(monitor);
    }
    std::vector<std::string> queued() const { return queue.queuedFiles(); }

    // The timers of the n-th watcher to report.
    FakeTimer& timer(std::size_t n = 0) { return *timers.created.at(3 * n); }
    FakeTimer& maxWaitTimer(std::size_t n = 0) { return *timers.created.at(3 * n + 1); }
    // Looks again at the files held by their writers.
    FakeTimer& recheckTimer(std::size_t n = 0) { return *timers.created.at(3 * n + 2); }
    bool logged(const std::string& line) const { return std::count(log.begin(), log.end(), line) > 0; }
    // The runner's calls without the unlock waits.
    std::vector<std::string> runs() const {
        std::vector<std::string> found;
        std::copy_if(runner.calls.begin(), runner.calls.end(), std::back_inserter(found),
                     [](const std::string& c) { return c.rfind("wait", 0) != 0 && c.rfind("look", 0) != 0; });
        return found;
    }

    FakeTimerFactory timers;
    FakeCommandRunner runner;
    std::vector<std::string> log;
    std::map<std::string, WatcherDefinition> definitions; // by file; a missing one reads as a new one
    // The registry's definitions of running watchers, by caption; for others the file is read.
    std::map<std::string, WatcherDefinition> startedWith;
    std::vector<std::string> reads; // the definition files read, in order
    std::function<long long()> nolockWait = [] { return 0LL; };
    std::function<std::string(const ChangeSource&)> fileOf; // the registry's answer; empty: it knows none
    std::vector<std::unique_ptr<FakeMonitor>> monitors;
    InlineDispatchExecutor executor;
    ChangeQueue queue{ChangeQueue::Services{
        .timers = timers,
        .runner = runner,
        .executor = executor,
        .appendLog = [this](const std::string& line) { log.push_back(line); },
        .nolockWaitMs = [this] { return nolockWait(); },
        .definitionFileOf = [this](const ChangeSource& m) { return fileOf ? fileOf(m) : std::string(); },
        .definitionOf = [this](const ChangeSource& m) -> std::optional<WatcherDefinition> {
            const auto found = startedWith.find(m.name());
            if (found == startedWith.end())
                return std::nullopt;
            return found->second;
        },
        .dataFolder = kDataFolder,
        .readDefinition =
            [this](const std::string& file) {
                reads.push_back(file);
                const auto found = definitions.find(file);
                return found == definitions.end() ? WatcherDefinition() : found->second;
            },
    }};
};

std::string each(const std::string& command, const std::string& file) {
    return "run " + formatCommand(command, file);
}

TEST(ChangeQueueTest, FilesReportedWithinTheDelayRunOnceEachInQueueOrder) {
    QueueBench q;
    q.define("in-1", 0, "probe %s");
    FakeMonitor& monitor = q.watch("in-1");
    q.report(monitor, {"/in/a"});
    q.report(monitor, {"/in/b"});
    EXPECT_TRUE(q.runner.calls.empty());
    EXPECT_TRUE(q.timer().enabled());
    ASSERT_TRUE(q.timer().fire());
    EXPECT_EQ(q.runs(), (std::vector<std::string>{each("probe %s", "/in/a"), each("probe %s", "/in/b")}));
    EXPECT_TRUE(q.queue.queuedFiles().empty());
    EXPECT_FALSE(q.timer().enabled());
    EXPECT_FALSE(q.queue.dispatching());
    EXPECT_TRUE(q.logged("MonitorName: in-1"));
    EXPECT_TRUE(q.logged("Multiple Execute - " + formatCommand("probe %s", "/in/a")));
}

// While paused nothing runs; on resume every watcher's files run once each, in the order they came,
// those queued before the pause first.
TEST(ChangeQueueTest, APauseKeepsEveryReportAndResumeRunsItInOrder) {
    QueueBench q;
    q.define("in-1", 0, "probe %s");
    q.define("in-2", 0, "other %s");
    FakeMonitor& first = q.watch("in-1");
    FakeMonitor& second = q.watch("in-2");
    q.report(first, {"/in/a"});
    q.queue.setPaused(true);
    EXPECT_FALSE(q.timer().enabled());
    q.report(first, {"/in/b"});
    q.report(second, {"/two/x"});
    q.report(first, {"/in/c", "/in/b"});
    EXPECT_FALSE(q.timer(0).fire() || q.timer(1).fire()) << "a watcher's delay ran while paused";
    EXPECT_TRUE(q.runs().empty());
    EXPECT_TRUE(q.queue.paused());

    q.queue.setPaused(false);
    EXPECT_EQ(q.runs(), (std::vector<std::string>{each("probe %s", "/in/a"), each("probe %s", "/in/b"),
                                                  each("probe %s", "/in/c"), each("other %s", "/two/x")}));
    EXPECT_TRUE(q.queue.queuedFiles().empty());
    // Afterwards the queue works as before.
    q.report(second, {"/two/y"});
    EXPECT_TRUE(q.timer(1).enabled());
    ASSERT_TRUE(q.timer(1).fire());
    EXPECT_EQ(q.runs().back(), each("other %s", "/two/y"));
}

// A clean stop runs what a pause held.
TEST(ChangeQueueTest, ACleanStopRunsWhatAPauseHeld) {
    QueueBench q;
    q.define("in-1", 1, "batch %s");
    FakeMonitor& monitor = q.watch("in-1");
    q.queue.setPaused(true);
    q.report(monitor, {"/in/a", "/in/b"});
    EXPECT_TRUE(q.runs().empty());
    q.queue.dispatchPending();
    ASSERT_EQ(q.runs().size(), 1u);
    EXPECT_EQ(q.runs()[0], "run " + formatBatchCommand("batch %s", {"/in/a", "/in/b"}));
}

// A hand-over queues the files of the events its watcher counts (a watcher of changes also the new files,
// which only settle), and logs only when it queued one to run; every hand-over ends with the reset.
TEST(ChangeQueueTest, AHandOverTakesTheFilesOfTheEventsItsWatcherCounts) {
    const struct {
        bool newFiles, changedFiles;
        std::vector<std::string> asked, logged, queued;
    } cases[] = {
        {true, false, {"new", "reset"}, {"new file(s): 1"}, {"/in/n"}},
        {false, true, {"new", "changed", "reset"}, {"changed file(s): 1"}, {"/in/n", "/in/c"}},
        {true,
         true,
         {"new", "changed", "reset"},
         {"new file(s): 1", "changed file(s): 1"},
         {"/in/n", "/in/c"}},
        {false, false, {"new", "reset"}, {}, {}},
    };
    for (const auto& c : cases) {
        QueueBench q;
        FakeMonitor& monitor = q.watch("in-1", c.newFiles, c.changedFiles);
        q.report(monitor, {"/in/n"}, {"/in/c"});
        EXPECT_EQ(monitor.asked, c.asked) << c.newFiles << c.changedFiles;
        std::vector<std::string> expectedLog;
        if (!c.logged.empty())
            expectedLog.push_back("MonitorName: in-1");
        expectedLog.insert(expectedLog.end(), c.logged.begin(), c.logged.end());
        EXPECT_EQ(q.log, expectedLog);
        EXPECT_EQ(q.queued(), c.queued);
    }
}

TEST(ChangeQueueTest, ABatchRunGetsEveryFileAsOneWordAfterWaitingForEachOfThem) {
    QueueBench q;
    q.define("in-1", 1, "probe %s %fn");
    const std::vector<std::string> files{"/in/a b", "/in/c'd", "/in/e"};
    q.report(q.watch("in-1"), files);
    q.nolockWait = [] { return 250LL; };
    const std::string line = formatBatchCommand("probe %s %fn", files);
    ASSERT_TRUE(q.timer().fire());
    // Any of them may still be half written, not only the last.
    EXPECT_EQ(q.runner.calls, (std::vector<std::string>{"look " + files[0], "look " + files[1],
                                                        "look " + files[2], "run " + line}));
    EXPECT_TRUE(q.logged("Single Execute - " + line));
}

TEST(ChangeQueueTest, ABatchBeyondTheArgumentLimitIsSplitIntoRunsInQueueOrder) {
    QueueBench q;
    q.define("in-1", 1, "probe %s -- %fp");
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i)
        files.push_back("/in/file-with-a-long-name-" + std::to_string(i));
    q.report(q.watch("in-1"), files);
    // Room for a handful of these names per run.
    q.runner.limits = {600, 4096};
    ASSERT_TRUE(q.timer().fire());
    const auto made = q.runs();
    ASSERT_GT(made.size(), 1u);
    std::vector<std::string> all;
    for (const auto& call : made) {
        ASSERT_EQ(call.rfind("run ", 0), 0u);
        const std::string line = call.substr(4);
        EXPECT_TRUE(fitsArgumentLimits(line, q.runner.limits)) << line;
        EXPECT_TRUE(q.logged("Single Execute - " + line));
        auto words = platform::splitCommandLine(line);
        ASSERT_GE(words.size(), 4u);
        EXPECT_EQ(words.front(), "probe");
        EXPECT_EQ(words[words.size() - 2], "--");
        EXPECT_EQ(words.back(), "/in/");
        all.insert(all.end(), words.begin() + 1, words.end() - 2);
    }
    EXPECT_EQ(all, files) << "a file was dropped, repeated or moved";
}

TEST(ChangeQueueTest, FilesThatAreGoneAreSkippedWithOneLogLine) {
    for (const int action : {0, 1}) {
        QueueBench q;
        q.define("in-1", action, "probe %s");
        q.report(q.watch("in-1"), {"/in/a", "/in/b.tmp", "/in/c", "/in/d.tmp"});
        // One renamed away before the dispatch, one while it is waited for.
        q.runner.existing->erase("/in/b.tmp");
        q.runner.goneWhileWaiting.insert("/in/d.tmp");
        q.nolockWait = [] { return 2000LL; };
        ASSERT_TRUE(q.timer().fire());
        EXPECT_EQ(std::count(q.runner.calls.begin(), q.runner.calls.end(), "look /in/b.tmp"), 0)
            << "waited for a file that is gone";
        if (action == 0)
            EXPECT_EQ(q.runs(),
                      (std::vector<std::string>{each("probe %s", "/in/a"), each("probe %s", "/in/c")}));
        else
            EXPECT_EQ(q.runs(),
                      std::vector<std::string>{"run " + formatBatchCommand("probe %s", {"/in/a", "/in/c"})});
        EXPECT_TRUE(q.logged("Skipped - file no longer exists: /in/b.tmp"));
        EXPECT_TRUE(q.logged("Skipped - file no longer exists: /in/d.tmp"));
        EXPECT_TRUE(q.queue.queuedFiles().empty());
    }
}

// No thread waits for a writer: a held file stays queued and is looked at again on the recheck timer.
// A writer that can be seen holds its file however long it pauses (the log names it once the unlock
// wait is over); a file held by what may be no writer runs once it stayed unchanged for the whole wait.
// Per file the others go ahead; a batch waits for all of its files. A clean stop runs what is left.
TEST(ChangeQueueTest, AHeldFileWaitsForItsWriterWithoutHoldingUpTheOthers) {
    using std::chrono::seconds;
    for (const int action : {0, 1}) {
        SCOPED_TRACE(action);
        QueueBench q;
        q.define("in-1", action, "probe %s");
        q.nolockWait = [] { return 5000LL; };
        q.runner.stillHeld["/in/growing"] = UnlockWait::StillWriting;
        q.runner.stillHeld["/in/locked"] = UnlockWait::HeldIdle;
        q.runner.writers["/in/scan"] = "scanimage, pid 4711";
        q.report(q.watch("in-1"), {"/in/growing", "/in/locked", "/in/scan", "/in/done"});
        ASSERT_TRUE(q.timer().fire());
        const std::vector<std::string> first =
            action == 0 ? std::vector<std::string>{each("probe %s", "/in/done")} : std::vector<std::string>{};
        EXPECT_EQ(q.runs(), first);
        EXPECT_EQ(q.queued(),
                  action == 0
                      ? (std::vector<std::string>{"/in/growing", "/in/locked", "/in/scan"})
                      : (std::vector<std::string>{"/in/growing", "/in/locked", "/in/scan", "/in/done"}));
        EXPECT_FALSE(q.timer().enabled());
        EXPECT_TRUE(q.recheckTimer().enabled()) << "a held file never comes round again";

        // Past the unlock wait: the writer is named once, the file held unchanged runs (per file), the
        // growing one is still being written.
        q.runner.clock += seconds(6);
        ASSERT_TRUE(q.recheckTimer().fire());
        ASSERT_TRUE(q.recheckTimer().fire());
        EXPECT_EQ(std::count(q.log.begin(), q.log.end(),
                             "Waiting for its writer: /in/scan (held open by scanimage, pid 4711)"),
                  1);
        EXPECT_TRUE(q.logged("Still being written - run when its writer is done: /in/growing"));
        if (action == 0) {
            EXPECT_TRUE(q.logged("Run while its writer still holds it: /in/locked"));
            EXPECT_EQ(q.runs().size(), 2u);
        } else {
            EXPECT_FALSE(q.logged("Run while its writer still holds it: /in/locked"));
            EXPECT_TRUE(q.runs().empty()) << "a batch ran without the pages still being written";
        }

        // The writers let go: what was held runs, in the order it arrived.
        q.runner.stillHeld.erase("/in/growing");
        q.runner.writers.clear();
        ASSERT_TRUE(q.recheckTimer().fire());
        if (action == 0)
            EXPECT_EQ(q.runs(), (std::vector<std::string>{
                                    each("probe %s", "/in/done"), each("probe %s", "/in/locked"),
                                    each("probe %s", "/in/growing"), each("probe %s", "/in/scan")}));
        else
            EXPECT_EQ(q.runs(), (std::vector<std::string>{
                                    "run " + formatBatchCommand("probe %s", {"/in/growing", "/in/locked",
                                                                             "/in/scan", "/in/done"})}));
        EXPECT_TRUE(q.queued().empty());

        // At a clean stop nothing is put off.
        const std::size_t before = q.runs().size();
        q.runner.writers["/in/late"] = "cp, pid 7";
        q.report(q.watch("in-1"), {"/in/late"});
        q.queue.dispatchPending();
        EXPECT_TRUE(q.queued().empty());
        EXPECT_TRUE(q.logged("Run while its writer still holds it: /in/late"));
        EXPECT_EQ(q.runs().size(), before + 1);
    }
}

// With a saved catch-up state a clean stop leaves a file still held for the next start instead.
TEST(ChangeQueueTest, ACleanStopLeavesAHeldFileQueuedWhenTheStateIsSaved) {
    QueueBench q;
    q.define("in-1", 0, "probe %s");
    q.nolockWait = [] { return 5000LL; };
    q.queue.setLeaveHeldAtStop(true);
    q.runner.writers["/in/late"] = "cp, pid 7";
    q.report(q.watch("in-1"), {"/in/late", "/in/done"});
    q.queue.dispatchPending();
    EXPECT_EQ(q.runs(), std::vector<std::string>{each("probe %s", "/in/done")});
    EXPECT_TRUE(q.logged("Not run: its writer still holds it; it runs at the next start: /in/late"));
    EXPECT_EQ(q.queued(), std::vector<std::string>{"/in/late"});
}

// A file that ran while held by what may be no writer runs once more if it changed by the time the
// holder lets go, whatever the events watched; unchanged, it does not.
TEST(ChangeQueueTest, AFileRunWhileHeldRunsAgainWhenItChangedBeforeItsHolderLetGo) {
    for (const bool changes : {true, false}) {
        SCOPED_TRACE(changes);
        QueueBench q;
        q.define("in-1", 0, "probe %s");
        q.nolockWait = [] { return 2000LL; };
        q.runner.stillHeld["/in/a"] = UnlockWait::HeldIdle;
        q.runner.stamps["/in/a"] = {10, 1};
        q.report(q.watch("in-1"), {"/in/a"});
        ASSERT_TRUE(q.timer().fire());
        q.runner.clock += std::chrono::seconds(3);
        ASSERT_TRUE(q.recheckTimer().fire());
        EXPECT_EQ(q.runs().size(), 1u);
        EXPECT_TRUE(q.queued().empty()) << "a file that ran is not owed to a catch-up state";
        EXPECT_TRUE(q.recheckTimer().enabled());
        if (changes)
            q.runner.stamps["/in/a"] = {20, 2};
        ASSERT_TRUE(q.recheckTimer().fire());
        EXPECT_EQ(q.runs().size(), 1u) << "ran again while still held";
        q.runner.stillHeld.clear();
        ASSERT_TRUE(q.recheckTimer().fire());
        EXPECT_EQ(q.runs().size(), changes ? 2u : 1u);
        EXPECT_FALSE(q.recheckTimer().enabled());
    }
}

// One settled change, one run: a change report that finds a file as its last run saw it is the echo of
// the writing that run waited for; a watcher of changes only lets a new file settle without a run. A
// later real change runs.
TEST(ChangeQueueTest, AChangeReportThatFindsTheFileAsItRanRunsNothing) {
    const struct {
        bool newFiles;
        std::size_t runsAfterAppearing;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newFiles);
        QueueBench q;
        q.define("in-1", 0, "probe %s");
        FakeMonitor& monitor = q.watch("in-1", c.newFiles, true);
        q.runner.stamps["/in/a"] = {3, 100};
        q.report(monitor, {"/in/a"});
        ASSERT_TRUE(q.timer().fire());
        EXPECT_EQ(q.runs().size(), c.runsAfterAppearing);
        // The close and the times set after it come after the run started: the same file.
        q.report(monitor, {}, {"/in/a"});
        ASSERT_TRUE(q.timer().fire());
        EXPECT_EQ(q.runs().size(), c.runsAfterAppearing);
        EXPECT_FALSE(q.logged("Multiple Execute - " + each("probe %s", "/in/a")) && !c.newFiles);
        // Changed for real.
        q.runner.stamps["/in/a"] = {5, 200};
        q.report(monitor, {}, {"/in/a"});
        ASSERT_TRUE(q.timer().fire());
        EXPECT_EQ(q.runs().size(), c.runsAfterAppearing + 1);
        EXPECT_TRUE(q.queued().empty());
    }
}

TEST(ChangeQueueTest, AVerbRunsPerFileEvenInABatchWatcherAndLogsOnlyTheVerb) {
    QueueBench q;
    q.define("in-1", 1, "explorer: (print)");
    q.report(q.watch("in-1"), {"/in/a", "/in/b"});
    ASSERT_TRUE(q.timer().fire());
    EXPECT_EQ(q.runs(), (std::vector<std::string>{"verb print /in/a", "verb print /in/b"}));
    EXPECT_EQ(std::count(q.log.begin(), q.log.end(), "Multiple Execute - print"), 2);
}

// Two batch watchers written to in turn: neither's reports break the other's batch.
TEST(ChangeQueueTest, EachWatcherHasItsOwnQueueAndQuietDelay) {
    QueueBench q;
    q.define("a-1", 1, "A %s");
    q.define("b-1", 1, "B %s");
    FakeMonitor& a = q.watch("a-1");
    FakeMonitor& b = q.watch("b-1");
    std::vector<std::string> aFiles, bFiles;
    for (int i = 0; i < 5; ++i) {
        aFiles.push_back("/a/" + std::to_string(i));
        bFiles.push_back("/b/" + std::to_string(i));
        q.report(a, {aFiles.back()});
        q.report(b, {bFiles.back()});
    }
    EXPECT_TRUE(q.runs().empty());
    EXPECT_EQ(q.queue.queuedFiles("a-1"), aFiles);
    EXPECT_EQ(q.queue.queuedFiles("b-1"), bFiles);
    ASSERT_TRUE(q.timer(1).fire());
    EXPECT_EQ(q.runs(), std::vector<std::string>{"run " + formatBatchCommand("B %s", bFiles)});
    EXPECT_TRUE(q.timer(0).enabled());
    ASSERT_TRUE(q.timer(0).fire());
    EXPECT_EQ(q.runs(), (std::vector<std::string>{"run " + formatBatchCommand("B %s", bFiles),
                                                  "run " + formatBatchCommand("A %s", aFiles)}));
}

// The registry names the file a watcher was listed from; where it knows none, the caption names it.
TEST(ChangeQueueTest, TheDispatchReadsTheDefinitionFileOfTheWatcherThatReported) {
    const struct {
        std::string registryAnswer;
        std::string read;
    } cases[] = {
        {"", "/data/in-1.qd.ini"},
        {"/data/In-1.QD.INI", "/data/In-1.QD.INI"},
    };
    for (const auto& c : cases) {
        QueueBench q;
        q.fileOf = [&](const ChangeSource& m) { return m.name() == "in-1" ? c.registryAnswer : ""; };
        q.report(q.watch("in-1"), {"/in/a"});
        ASSERT_TRUE(q.timer().fire());
        EXPECT_EQ(q.reads, std::vector<std::string>{c.read});
    }
}

TEST(ChangeQueueTest, ADelayOfZeroDispatchesWithinTheHandOver) {
    QueueBench q;
    q.define("in-1", 0, "probe %s");
    q.queue.setDelay(0);
    q.report(q.watch("in-1"), {"/in/a"});
    EXPECT_EQ(q.runs(), std::vector<std::string>{each("probe %s", "/in/a")});
    EXPECT_FALSE(q.timer().enabled());
    EXPECT_TRUE(q.queue.queuedFiles().empty());
}

TEST(ChangeQueueTest, AHandOverThatFailsLeavesTheQueuedFilesTheirCountdown) {
    QueueBench q;
    q.define("in-1", 0, "probe %s");
    FakeMonitor& monitor = q.watch("in-1");
    q.report(monitor, {"/in/a"});
    // The next hand-over cannot read the folder: what is queued still runs when the delay is up.
    monitor.readError = "The specified path was not found";
    EXPECT_THROW(q.queue.monitorChanged(monitor), std::runtime_error);
    ASSERT_TRUE(q.timer().fire());
    EXPECT_EQ(q.runs(), std::vector<std::string>{each("probe %s", "/in/a")});
}

TEST(ChangeQueueTest, AFileReportedAgainBeforeItsDispatchRunsOnce) {
    QueueBench q;
    q.define("in-1", 0, "probe %s");
    FakeMonitor& monitor = q.watch("in-1", true, true);
    q.report(monitor, {"/in/a"});
    q.report(monitor, {"/in/b"});
    // Reported again, as changed, in later hand-overs: it keeps its first place, and the writes of a file
    // already queued leave no line.
    for (int round = 0; round < 3; ++round)
        q.report(monitor, {}, {"/in/a"});
    EXPECT_EQ(std::count(q.log.begin(), q.log.end(), "changed file(s): 1"), 0);
    EXPECT_EQ(q.queued(), (std::vector<std::string>{"/in/a", "/in/b"}));
    ASSERT_TRUE(q.timer().fire());
    EXPECT_EQ(q.runs(), (std::vector<std::string>{each("probe %s", "/in/a"), each("probe %s", "/in/b")}));
    // Once dispatched it may be queued again.
    q.report(monitor, {}, {"/in/a"});
    EXPECT_EQ(q.queued(), std::vector<std::string>{"/in/a"});
}

TEST(ChangeQueueTest, TheMaximumWaitDispatchesAStreamThatKeepsRestartingTheDelay) {
    QueueBench q;
    q.define("in-1", 0, "probe %s");
    q.queue.setMaxWait(30000);
    FakeMonitor& monitor = q.watch("in-1");
    for (int i = 0; i < 4; ++i)
        q.report(monitor, {"/in/f" + std::to_string(i)});
    EXPECT_GE(q.timer().starts, 4);
    // Counted from the oldest queued file: later reports do not restart it.
    EXPECT_EQ(q.maxWaitTimer().starts, 1);
    EXPECT_EQ(q.maxWaitTimer().interval(), 30000);
    ASSERT_TRUE(q.maxWaitTimer().fire());
    EXPECT_EQ(q.runs().size(), 4u);
    EXPECT_FALSE(q.timer().enabled());
    EXPECT_FALSE(q.maxWaitTimer().enabled());
    q.report(monitor, {"/in/next"});
    EXPECT_EQ(q.maxWaitTimer().starts, 2);

    // 0: no limit.
    q.queue.setMaxWait(0);
    q.report(monitor, {"/in/more"});
    ASSERT_TRUE(q.timer().fire());
    q.report(monitor, {"/in/last"});
    EXPECT_FALSE(q.maxWaitTimer().enabled());
}

TEST(ChangeQueueTest, DispatchPendingRunsWhatEveryWatcherQueuedAndLogsAnError) {
    QueueBench q;
    q.define("in-1", 0, "probe %s");
    q.define("in-2", 0, "other %s");
    q.queue.setDelay(3600000);
    q.queue.dispatchPending();
    EXPECT_TRUE(q.runs().empty());
    q.report(q.watch("in-1"), {"/in/a"});
    q.report(q.watch("in-2"), {"/in/b"});
    q.nolockWait = []() -> long long { throw std::runtime_error("''x'' is not a valid integer value"); };
    q.queue.dispatchPending();
    EXPECT_TRUE(q.logged("in-1: ''x'' is not a valid integer value"));
    EXPECT_TRUE(q.logged("in-2: ''x'' is not a valid integer value"));
    q.nolockWait = [] { return 0LL; };
    q.queue.dispatchPending();
    EXPECT_EQ(q.runs(), (std::vector<std::string>{each("probe %s", "/in/a"), each("other %s", "/in/b")}));
    EXPECT_TRUE(q.queue.queuedFiles().empty());
}

// A definition as a watcher is started with: only its command matters here.
WatcherDefinition runningCommand(const std::string& command) {
    WatcherDefinition definition;
    definition.setCommand(command);
    return definition;
}

// An edit of the file after the start changes nothing until the watcher is started again; files queued
// before such a restart still run with the definition of their own time.
TEST(ChangeQueueTest, ADispatchRunsTheDefinitionTheWatcherWasStartedWith) {
    QueueBench q;
    q.startedWith["in-1"] = runningCommand("old %s");
    q.define("in-1", 0, "rm -f %s");
    FakeMonitor& monitor = q.watch("in-1");
    q.report(monitor, {"/in/a"});
    ASSERT_TRUE(q.timer().fire());
    EXPECT_TRUE(q.reads.empty());
    q.report(monitor, {"/in/b"});
    q.startedWith["in-1"] = runningCommand("new %s");
    q.report(monitor, {"/in/c"});
    ASSERT_TRUE(q.timer().fire());
    EXPECT_EQ(q.runs(), (std::vector<std::string>{each("old %s", "/in/a"), each("old %s", "/in/b"),
                                                  each("new %s", "/in/c")}));
}

// A reload that replaces the definition while a dispatch is under way: the dispatch keeps its copy, and a
// file it puts back because its writer is still at work runs with that copy too, once, even when reported
// again meanwhile; what was reported after the reload runs with the new definition.
TEST(ChangeQueueTest, AReloadDuringADispatchLeavesItsFilesTheirDefinition) {
    QueueBench q;
    q.startedWith["in-1"] = runningCommand("old %s");
    q.nolockWait = [] { return 5000LL; };
    FakeMonitor& monitor = q.watch("in-1");
    q.report(monitor, {"/in/a", "/in/b"});
    q.runner.stillHeld["/in/a"] = UnlockWait::StillWriting;
    bool reloaded = false;
    q.runner.whileRunning = [&] {
        if (std::exchange(reloaded, true))
            return;
        q.startedWith["in-1"] = runningCommand("new %s");
        q.report(monitor, {"/in/c", "/in/a"});
    };
    ASSERT_TRUE(q.timer().fire());
    EXPECT_EQ(q.runs(), std::vector<std::string>{each("old %s", "/in/b")});
    EXPECT_EQ(q.queued(), (std::vector<std::string>{"/in/a", "/in/c"}));
    // The report during the run restarted the quiet time, which looks at the held file again too.
    EXPECT_TRUE(q.timer().enabled()) << "the file put back never comes round again";

    q.runner.stillHeld.erase("/in/a");
    ASSERT_TRUE(q.timer().fire());
    EXPECT_EQ(q.runs(), (std::vector<std::string>{each("old %s", "/in/b"), each("old %s", "/in/a"),
                                                  each("new %s", "/in/c")}));
    EXPECT_TRUE(q.queued().empty());
}

TEST(ChangeQueueTest, AFailedLaunchNeverHoldsUpTheNextFile) {
    QueueBench q;
    q.define("in-1", 0, "probe %s");
    q.report(q.watch("in-1"), {"/in/a", "/in/b"});
    q.runner.failures[formatCommand("probe %s", "/in/a")] = 2;
    ASSERT_TRUE(q.timer().fire());
    EXPECT_EQ(q.runs(), (std::vector<std::string>{each("probe %s", "/in/a"), each("probe %s", "/in/b")}));
}

TEST(ChangeQueueTest, AnErrorEscapingTheDispatchKeepsTheQueuedFiles) {
    QueueBench q;
    q.define("in-1", 0, "probe %s");
    FakeMonitor& monitor = q.watch("in-1");
    q.report(monitor, {"/in/a"});
    q.nolockWait = []() -> long long { throw std::runtime_error("''2 s'' is not a valid integer value"); };
    ASSERT_TRUE(q.timer().fire());
    EXPECT_TRUE(q.logged("in-1: ''2 s'' is not a valid integer value"));
    EXPECT_EQ(q.queue.queuedFiles().size(), 1u);
    EXPECT_FALSE(q.queue.dispatching());
    q.nolockWait = [] { return 0LL; };
    q.report(monitor, {"/in/b"});
    ASSERT_TRUE(q.timer().fire());
    EXPECT_EQ(q.runs().size(), 2u);
}

// A report that arrives while a dispatch is under way is queued at once, whatever became of the monitor
// that reported it, and runs in the next dispatch, not in the one under way.
TEST(ChangeQueueTest, AHandOverDuringADispatchIsQueuedAtOnceForTheNextDispatch) {
    for (const bool removed : {false, true}) {
        QueueBench q;
        q.define("in-1", 0, "probe %s");
        FakeMonitor& monitor = q.watch("in-1");
        q.report(monitor, {"/in/a"});
        bool reported = false;
        q.runner.whileRunning = [&] {
            if (std::exchange(reported, true))
                return;
            q.report(monitor, {"/in/b"});
            EXPECT_EQ(q.queued(), std::vector<std::string>{"/in/b"});
            EXPECT_TRUE(q.queue.dispatching());
            if (removed)
                q.monitors.clear();
        };
        ASSERT_TRUE(q.timer().fire());
        EXPECT_EQ(q.runs(), std::vector<std::string>{each("probe %s", "/in/a")});
        EXPECT_EQ(q.queued(), std::vector<std::string>{"/in/b"});
        EXPECT_FALSE(q.queue.dispatching());
        ASSERT_TRUE(q.timer().fire());
        EXPECT_EQ(q.runs(), (std::vector<std::string>{each("probe %s", "/in/a"), each("probe %s", "/in/b")}));
    }
}

TEST(ChangeQueueTest, QueuedFilesOutliveTheirMonitor) {
    QueueBench q;
    q.define("in-1", 0, "probe %s");
    q.report(q.watch("in-1"), {"/in/a"});
    q.monitors.clear();
    ASSERT_TRUE(q.timer().fire());
    EXPECT_EQ(q.runs(), std::vector<std::string>{each("probe %s", "/in/a")});
}

// The real monitor on a real folder, and the real definition file named by the watcher's caption.
class ChangeQueueOnDiskTest : public PipelineFixture {};

TEST_F(ChangeQueueOnDiskTest, FilesCreatedInAWatchedFolderRunWithTheDefinitionOfTheCaption) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "probe %s");
    ChangeQueue queue(ChangeQueue::Services{
        .timers = timers,
        .runner = runner,
        .executor = executor,
        .appendLog = logSink(),
        .nolockWaitMs = [] { return 0LL; },
        .definitionFileOf = {},
        .dataFolder = dataFolderPath(),
        .readDefinition = ChangeQueue::loadDefinitionFile,
    });
    queue.setDelay(1000);
    FileChangesMonitor monitor(engine);
    monitor.setOnChange([&](FolderMonitor& m) { queue.monitorChanged(static_cast<FileChangesMonitor&>(m)); });
    monitor.watch(in, "*", false, true);
    monitor.setName("in-1");
    touch(in + "/a");
    ASSERT_TRUE(ui.pumpUntil([&] { return queue.queuedFiles().size() == 1; }));
    touch(in + "/b");
    ASSERT_TRUE(ui.pumpUntil([&] { return queue.queuedFiles().size() == 2; }));
    const auto order = queue.queuedFiles();
    ASSERT_TRUE(timers.created.at(0)->fire());
    EXPECT_EQ(runner.calls,
              (std::vector<std::string>{each("probe %s", order[0]), each("probe %s", order[1])}));
    monitor.cancel();
}

} // namespace
} // namespace quorandel::testing
