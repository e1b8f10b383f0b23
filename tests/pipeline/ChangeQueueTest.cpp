#include "pipeline/UnitChangeQueue.h"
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

TEST_F(ChangeQueueTest, ABatchRunGetsEveryFileAsOneWordAndWaitsOnlyForTheLast) {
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
    EXPECT_EQ(runner.calls, (std::vector<std::string>{"wait " + files.back() + " 250", "run " + line}));
    EXPECT_NE(std::find(log.begin(), log.end(), "Single Execute - " + line), log.end());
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

TEST_F(ChangeQueueTest, NewThenChangedBeforeTheDispatchIsQueuedTwice) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 2, 0, "probe %s");
    watch("in-1", in, true, true);
    touch(in + "/a");
    ASSERT_TRUE(queued(1));
    std::filesystem::last_write_time(in + "/a",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    ASSERT_TRUE(queued(2));
    ASSERT_TRUE(timer().fire());
    EXPECT_EQ(runs().size(), 2u);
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

} // namespace
} // namespace quorandel::testing
