#include "pipeline/UnitBatchSplit.h"
#include "pipeline/UnitChangeQueue.h"
#include "pipeline/UnitShellWords.h"
#include "platform/linux/StderrUserMessages.h"
#include "tests/pipeline/PipelineFixture.h"

#include <algorithm>

namespace quorandel::testing {
namespace {

class ChangeQueueTest : public PipelineFixture {
protected:
    TChangeQueue& queue() {
        if (!queue_) {
            queue_ = std::make_unique<TChangeQueue>(
                TChangeQueue::Services{timers, messages, runner, logSink(), [this] { return nolockWait(); },
                                       [this](bool busy) { busyChanges.push_back(busy); },
                                       [this](const std::string& name) -> TFileChangesMonitor* {
                                           for (auto& m : monitors)
                                               if (m->getName() == name)
                                                   return m.get();
                                           return nullptr;
                                       }});
            queue_->setDelay(1000);
        }
        return *queue_;
    }
    FakeTimer& timer() {
        queue();
        return *timers.created.at(0);
    }
    FakeTimer& maxWaitTimer() {
        queue();
        return *timers.created.at(1);
    }
    bool logged(const std::string& line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    TFileChangesMonitor& watch(const std::string& caption, const std::string& folder, bool changed = false,
                               bool added = true) {
        auto monitor = std::make_unique<TFileChangesMonitor>(engine);
        monitor->setOnChange(
            [this](TFolderMonitor& m) { queue().monitorChanged(static_cast<TFileChangesMonitor&>(m)); });
        monitor->MonitorFolder(folder, "*", changed, added);
        monitor->setName(caption);
        monitors.push_back(std::move(monitor));
        return *monitors.back();
    }
    bool queued(size_t n) {
        return ui.pumpUntil([&] { return queue().changesQueue().size() >= n; });
    }
    std::vector<std::string> runs() const {
        std::vector<std::string> found;
        std::copy_if(runner.calls.begin(), runner.calls.end(), std::back_inserter(found),
                     [](const std::string& c) { return c.rfind("wait", 0) != 0; });
        return found;
    }

    std::function<long long()> nolockWait = [] { return 0LL; };
    std::vector<bool> busyChanges;
    std::vector<std::unique_ptr<TFileChangesMonitor>> monitors;
    std::unique_ptr<TChangeQueue> queue_;
};

TEST_F(ChangeQueueTest, FilesReportedWithinTheDelayRunOnceEachInQueueOrder) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "probe %s");
    watch("in-1", in);
    touch(in + "/a");
    ASSERT_TRUE(queued(1));
    touch(in + "/b");
    ASSERT_TRUE(queued(2));
    EXPECT_TRUE(runner.calls.empty());
    EXPECT_TRUE(timer().enabled());
    const auto order = queue().changesQueue();
    ASSERT_TRUE(timer().fire());
    EXPECT_EQ(runs(), (std::vector<std::string>{"run probe " + order[0], "run probe " + order[1]}));
    EXPECT_TRUE(queue().changesQueue().empty());
    EXPECT_FALSE(timer().enabled());
    EXPECT_FALSE(queue().queueBusy());
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
    EXPECT_NE(std::find(log.begin(), log.end(), "MonitorName: in-1"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Multiple Execute - probe " + order[0]), log.end());
}

TEST_F(ChangeQueueTest, ABatchRunGetsEveryFileAsOneWordAfterWaitingForEachOfThem) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 1, "probe %s %fn");
    watch("in-1", in);
    for (const char* name : {"a b", "c'd", "e"})
        touch(in + "/" + name);
    ASSERT_TRUE(queued(3));
    nolockWait = [] { return 250LL; };
    const std::vector<std::string> files(queue().changesQueue().begin(), queue().changesQueue().end());
    const std::string line = formatBatchCommand("probe %s %fn", files);
    ASSERT_TRUE(timer().fire());
    // Any of them may still be half written, not only the last.
    EXPECT_EQ(runner.calls,
              (std::vector<std::string>{"wait " + files[0] + " 250", "wait " + files[1] + " 250",
                                        "wait " + files[2] + " 250", "run " + line}));
    EXPECT_TRUE(logged("Single Execute - " + line));
}

TEST_F(ChangeQueueTest, ABatchBeyondTheArgumentLimitIsSplitIntoRunsInQueueOrder) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 1, "probe %s -- %fp");
    watch("in-1", in);
    constexpr int kFiles = 40;
    for (int i = 0; i < kFiles; ++i)
        touch(in + "/file-with-a-long-name-" + std::to_string(i));
    ASSERT_TRUE(queued(kFiles));
    const std::vector<std::string> files(queue().changesQueue().begin(), queue().changesQueue().end());
    // Room for a handful of these names per run.
    runner.limits = {600, 4096};
    ASSERT_TRUE(timer().fire());
    const auto made = runs();
    ASSERT_GT(made.size(), 1u);
    std::vector<std::string> all;
    for (const auto& call : made) {
        ASSERT_EQ(call.rfind("run ", 0), 0u);
        const std::string line = call.substr(4);
        EXPECT_TRUE(fitsArgumentLimits(line, runner.limits)) << line;
        EXPECT_TRUE(logged("Single Execute - " + line));
        auto words = splitShellWords(line);
        ASSERT_GE(words.size(), 4u);
        EXPECT_EQ(words.front(), "probe");
        EXPECT_EQ(words[words.size() - 2], "--");
        EXPECT_EQ(words.back(), in + "/");
        all.insert(all.end(), words.begin() + 1, words.end() - 2);
    }
    EXPECT_EQ(all, files) << "a file was dropped, repeated or moved";
}

TEST_F(ChangeQueueTest, FilesThatAreGoneAreSkippedWithOneLogLine) {
    for (const int action : {0, 1}) {
        const auto in = folder("in" + std::to_string(action));
        const std::string caption = "in-" + std::to_string(action);
        writeDefinition(caption, in, "*", 0, action, "probe %s");
        watch(caption, in);
        for (const char* name : {"a", "b.tmp", "c", "d.tmp"})
            touch(in + "/" + name);
        ASSERT_TRUE(queued(4));
        std::vector<std::string> kept;
        for (const auto& path : queue().changesQueue())
            if (path.find(".tmp") == std::string::npos)
                kept.push_back(path);
        runner.calls.clear();
        log.clear();
        // One renamed away before the dispatch, one while it is waited for.
        std::filesystem::remove(in + "/b.tmp");
        runner.goneWhileWaiting.insert(in + "/d.tmp");
        nolockWait = [] { return 2000LL; };
        ASSERT_TRUE(timer().fire());
        EXPECT_EQ(std::count(runner.calls.begin(), runner.calls.end(), "wait " + in + "/b.tmp 2000"), 0)
            << "waited for a file that is gone";
        if (action == 0)
            EXPECT_EQ(runs(), (std::vector<std::string>{"run probe " + kept[0], "run probe " + kept[1]}));
        else
            EXPECT_EQ(runs(), std::vector<std::string>{"run " + formatBatchCommand("probe %s", kept)});
        EXPECT_TRUE(logged("Skipped - file no longer exists: " + in + "/b.tmp"));
        EXPECT_TRUE(logged("Skipped - file no longer exists: " + in + "/d.tmp"));
        EXPECT_TRUE(queue().changesQueue().empty());
        monitors.clear();
    }
}

TEST_F(ChangeQueueTest, AVerbRunsPerFileEvenInABatchWatcherAndLogsOnlyTheVerb) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 1, "explorer: (print)");
    watch("in-1", in);
    touch(in + "/a");
    touch(in + "/b");
    ASSERT_TRUE(queued(2));
    const auto files = queue().changesQueue();
    ASSERT_TRUE(timer().fire());
    EXPECT_EQ(runs(), (std::vector<std::string>{"verb print " + files[0], "verb print " + files[1]}));
    EXPECT_EQ(std::count(log.begin(), log.end(), "Multiple Execute - print"), 2);
}

TEST_F(ChangeQueueTest, AnotherWatchersReportRunsTheQueuedFilesWithTheirOwnDefinitionFirst) {
    const auto a = folder("a"), b = folder("b");
    writeDefinition("a-1", a, "*", 0, 0, "A %s");
    writeDefinition("b-1", b, "*", 0, 0, "B %s");
    watch("a-1", a);
    watch("b-1", b);
    touch(a + "/1");
    ASSERT_TRUE(queued(1));
    touch(b + "/2");
    ASSERT_TRUE(ui.pumpUntil([&] { return !runner.calls.empty() && queue().changesQueue().size() == 1; }));
    EXPECT_EQ(runs(), std::vector<std::string>{"run A " + formatCommand("%s", a + "/1")});
    EXPECT_EQ(queue().changesQueue().front(), b + "/2");
    EXPECT_EQ(queue().lastFileChangeMonitor(), "b-1");
    EXPECT_TRUE(timer().enabled());
}

TEST_F(ChangeQueueTest, ADelayOfZeroDispatchesWithinTheHandOver) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "probe %s");
    queue().setDelay(0);
    watch("in-1", in);
    touch(in + "/a");
    ASSERT_TRUE(ui.pumpUntil([&] { return !runner.calls.empty(); }));
    EXPECT_FALSE(timer().enabled());
    EXPECT_TRUE(queue().changesQueue().empty());
}

TEST_F(ChangeQueueTest, AFileReportedAgainBeforeItsDispatchRunsOnce) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 2, 0, "probe %s");
    watch("in-1", in, true, true);
    // Moved in whole, so that only the times set below make them change.
    const auto staging = folder("staging");
    for (const std::string name : {"a", "b"}) {
        touch(staging + "/" + name);
        std::filesystem::rename(staging + "/" + name, in + "/" + name);
        ASSERT_TRUE(queued(name == "a" ? 1 : 2));
    }
    // Reported again, as changed, in later hand-overs: it keeps its first place.
    for (int round = 1; round <= 3; ++round) {
        std::filesystem::last_write_time(in + "/a", std::filesystem::file_time_type::clock::now() +
                                                        std::chrono::hours(round));
        ASSERT_TRUE(
            ui.pumpUntil([&] { return std::count(log.begin(), log.end(), "changed file(s): 1") == round; }));
    }
    EXPECT_EQ(queue().changesQueue(), (std::deque<std::string>{in + "/a", in + "/b"}));
    ASSERT_TRUE(timer().fire());
    EXPECT_EQ(runs(), (std::vector<std::string>{"run probe " + in + "/a", "run probe " + in + "/b"}));
    // Once dispatched it may be queued again.
    std::filesystem::last_write_time(in + "/a",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(9));
    ASSERT_TRUE(queued(1));
}

TEST_F(ChangeQueueTest, TheMaximumWaitDispatchesAStreamThatKeepsRestartingTheDelay) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "probe %s");
    queue().setMaxWait(30000);
    watch("in-1", in);
    for (int i = 0; i < 4; ++i) {
        touch(in + "/f" + std::to_string(i));
        ASSERT_TRUE(queued(static_cast<size_t>(i) + 1));
    }
    EXPECT_GE(timer().starts, 4);
    // Counted from the oldest queued file: later reports do not restart it.
    EXPECT_EQ(maxWaitTimer().starts, 1);
    EXPECT_EQ(maxWaitTimer().interval(), 30000);
    ASSERT_TRUE(maxWaitTimer().fire());
    EXPECT_EQ(runs().size(), 4u);
    EXPECT_FALSE(timer().enabled());
    EXPECT_FALSE(maxWaitTimer().enabled());
    touch(in + "/next");
    ASSERT_TRUE(queued(1));
    EXPECT_EQ(maxWaitTimer().starts, 2);

    // 0: no limit.
    queue().setMaxWait(0);
    touch(in + "/more");
    ASSERT_TRUE(queued(2));
    ASSERT_TRUE(timer().fire());
    touch(in + "/last");
    ASSERT_TRUE(queued(1));
    EXPECT_FALSE(maxWaitTimer().enabled());
}

TEST_F(ChangeQueueTest, DispatchPendingRunsWhatIsQueuedAndShowsAnError) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "probe %s");
    queue().setDelay(3600000);
    watch("in-1", in);
    queue().dispatchPending();
    EXPECT_TRUE(runs().empty());
    touch(in + "/a");
    ASSERT_TRUE(queued(1));
    nolockWait = []() -> long long { throw std::runtime_error("''x'' is not a valid integer value"); };
    queue().dispatchPending();
    EXPECT_EQ(messages.shown, std::vector<std::string>{"''x'' is not a valid integer value"});
    nolockWait = [] { return 0LL; };
    queue().dispatchPending();
    EXPECT_EQ(runs(), std::vector<std::string>{"run probe " + in + "/a"});
    EXPECT_TRUE(queue().changesQueue().empty());
}

TEST_F(ChangeQueueTest, TheDefinitionIsReadAtDispatchTime) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "old %s");
    watch("in-1", in);
    touch(in + "/a");
    ASSERT_TRUE(queued(1));
    writeDefinition("in-1", in, "*", 0, 0, "new %s");
    ASSERT_TRUE(timer().fire());
    EXPECT_EQ(runs(), std::vector<std::string>{"run new " + formatCommand("%s", in + "/a")});
}

TEST_F(ChangeQueueTest, AFailedLaunchIsShownAndTheNextFileStillRuns) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "probe %s");
    watch("in-1", in);
    touch(in + "/a");
    touch(in + "/b");
    ASSERT_TRUE(queued(2));
    const auto files = queue().changesQueue();
    runner.failures["probe " + formatCommand("%s", files[0])] = 2;
    ASSERT_TRUE(timer().fire());
    EXPECT_EQ(runs().size(), 2u);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"error 2"});
    // Where no box gives the context, the watcher and the command line are said as well.
    EXPECT_EQ(messages.launchErrors,
              std::vector<std::string>{"in-1 | probe " + formatCommand("%s", files[0])});
}

TEST_F(ChangeQueueTest, AnErrorEscapingTheDispatchKeepsTheQueuedFiles) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "probe %s");
    watch("in-1", in);
    touch(in + "/a");
    ASSERT_TRUE(queued(1));
    nolockWait = []() -> long long { throw std::runtime_error("''2 s'' is not a valid integer value"); };
    ASSERT_TRUE(timer().fire());
    EXPECT_EQ(messages.shown, std::vector<std::string>{"''2 s'' is not a valid integer value"});
    EXPECT_EQ(queue().changesQueue().size(), 1u);
    EXPECT_FALSE(queue().queueBusy());
    nolockWait = [] { return 0LL; };
    touch(in + "/b");
    ASSERT_TRUE(queued(2));
    ASSERT_TRUE(timer().fire());
    EXPECT_EQ(runs().size(), 2u);
}

TEST_F(ChangeQueueTest, AHandOverDuringADispatchWaitsUntilItHasEnded) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "probe %s");
    TFileChangesMonitor& monitor = watch("in-1", in);
    touch(in + "/a");
    ASSERT_TRUE(queued(1));
    runner.failures["probe " + formatCommand("%s", in + "/a")] = 13;
    // The message box's nested loop delivers another report of the same watcher.
    messages.whileShown = [&] {
        touch(in + "/b");
        queue().monitorChanged(monitor);
        EXPECT_EQ(queue().changesQueue().size(), 1u);
    };
    ASSERT_TRUE(timer().fire());
    EXPECT_EQ(queue().changesQueue(), std::deque<std::string>{in + "/b"});
    EXPECT_TRUE(timer().enabled());
}

TEST_F(ChangeQueueTest, QueuedFilesOutliveTheirMonitor) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "probe %s");
    watch("in-1", in);
    touch(in + "/a");
    ASSERT_TRUE(queued(1));
    monitors.front()->Cancel();
    monitors.clear();
    ASSERT_TRUE(timer().fire());
    EXPECT_EQ(runs(), std::vector<std::string>{"run probe " + formatCommand("%s", in + "/a")});
}

TEST(StderrUserMessagesTest, ALaunchErrorNamesTheWatcherTheErrorAndTheCommandLine) {
    platform_linux::StderrUserMessages messages;
    ::testing::internal::CaptureStderr();
    messages.showLaunchError("in-1", "probe 'a\nb'", "No such file or directory");
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        "quorandel: Watcher \"in-1\": cannot run the command (No such file or directory): probe 'a b'\n");
}

} // namespace
} // namespace quorandel::testing
