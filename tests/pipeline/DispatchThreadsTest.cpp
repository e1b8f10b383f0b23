// SPDX-License-Identifier: GPL-3.0-or-later
// The dispatch on real threads: the lanes of the program's executor, the test's thread as the UI thread.
#include "pipeline/ChangeQueue.h"
#include "pipeline/CommandBound.h"
#include "pipeline/FormatCommand.h"
#include "pipeline/ThreadDispatchExecutor.h"
#include "tests/support/FakeTimer.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace quorandel::testing {
namespace {

// A monitor whose next hand-over the test sets.
class ListedMonitor final : public ChangeSource {
public:
    explicit ListedMonitor(std::string name) : name_(std::move(name)) {}
    const std::string& name() const override { return name_; }
    bool watchingNewFiles() const override { return true; }
    bool watchingAttributes() const override { return false; }
    std::vector<std::string> collectNewFiles() override { return next; }
    std::vector<std::string> collectChangedFiles() override { return {}; }
    void resetFileLists() override { next.clear(); }

    std::vector<std::string> next;

private:
    std::string name_;
};

// A runner for several threads at once. The look at (or the wait for) a file in held blocks until the test
// releases it; a file in growing is still being written until the test says otherwise.
class GatedRunner final : public CommandRunner {
public:
    std::error_code executeCommand(const CommandToRun& command) override {
        std::lock_guard lock(mutex_);
        runs_.push_back(command.line);
        changed_.notify_all();
        return {};
    }
    void executeVerb(const std::string&, const std::string&, const std::string&) override {}
    bool fileExists(const std::string&) override { return true; }
    std::vector<UnlockWait> waitForFilesUnlock(const std::vector<std::string>& paths, long long) override {
        std::unique_lock lock(mutex_);
        const bool gated =
            std::any_of(paths.begin(), paths.end(), [&](const auto& p) { return held_.count(p); });
        if (gated) {
            ++blocked_;
            changed_.notify_all();
            changed_.wait(lock, [&] {
                return std::none_of(paths.begin(), paths.end(),
                                    [&](const auto& p) { return held_.count(p) != 0; });
            });
            --blocked_;
        }
        ++waits_;
        std::vector<UnlockWait> results;
        for (const auto& path : paths)
            results.push_back(growing_.count(path) ? UnlockWait::StillWriting : UnlockWait::Unlocked);
        return results;
    }
    platform::FileLocks::Hold fileHold(const std::string& path, bool) override {
        std::unique_lock lock(mutex_);
        if (held_.count(path) != 0) {
            ++blocked_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return held_.count(path) == 0; });
            --blocked_;
        }
        ++waits_;
        if (growing_.count(path) != 0)
            return {platform::FileLocks::Hold::Kind::Locked};
        return {};
    }
    platform::FileLocks::Stamp fileStamp(const std::string& path) override {
        std::lock_guard lock(mutex_);
        return growing_.count(path) != 0 ? platform::FileLocks::Stamp{++growth_, 0}
                                         : platform::FileLocks::Stamp{};
    }
    CommandToRun formatCommand(const std::string& command, const std::string& file) override {
        return {quorandel::formatCommand(command, file), {}};
    }
    CommandToRun formatBatchCommand(const std::string& command,
                                    const std::vector<std::string>& files) override {
        return {quorandel::formatBatchCommand(command, files), {}};
    }
    platform::ArgumentLimits argumentLimits() override { return {1u << 30, 1u << 20}; }
    std::string errorText(const std::error_code&) override { return "error"; }

    void hold(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    void release(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_.erase(path);
        changed_.notify_all();
    }
    void setGrowing(const std::string& path, bool growing) {
        std::lock_guard lock(mutex_);
        if (growing)
            growing_.insert(path);
        else
            growing_.erase(path);
    }
    int blocked() {
        std::lock_guard lock(mutex_);
        return blocked_;
    }
    int waits() {
        std::lock_guard lock(mutex_);
        return waits_;
    }
    std::vector<std::string> runs() {
        std::lock_guard lock(mutex_);
        return runs_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::string> held_, growing_;
    int blocked_ = 0;
    int waits_ = 0; // looks at a file, and waits for a dispatch's files
    long long growth_ = 0;
    std::vector<std::string> runs_;
};

std::string each(const std::string& command, const std::string& file) {
    return formatCommand(command, file);
}

// A queue on the program's executor; the test's thread is the UI thread and pumps what the lanes post.
class DispatchThreadsTest : public ::testing::Test {
protected:
    DispatchThreadsTest() { queue.setDelay(1000); }

    void define(const std::string& caption, const std::string& command) {
        WatcherDefinition definition;
        definition.setCommand(command);
        definitions[caption] = definition;
    }
    ListedMonitor& watch(const std::string& caption) {
        monitors.push_back(std::make_unique<ListedMonitor>(caption));
        return *monitors.back();
    }
    void report(ListedMonitor& monitor, const std::vector<std::string>& files) {
        monitor.next = files;
        queue.monitorChanged(monitor);
    }
    FakeTimer& timer(std::size_t n) { return *timers.created.at(3 * n); }
    FakeTimer& recheckTimer(std::size_t n) { return *timers.created.at(3 * n + 2); }
    // The UI thread's loop: runs what the lanes posted until condition holds.
    bool pumpUntil(const std::function<bool()>& condition) {
        return waitFor([&] {
            executor.runPosted();
            return condition();
        });
    }
    bool logged(const std::string& line) const { return std::count(log.begin(), log.end(), line) > 0; }

    GatedRunner runner;
    FakeTimerFactory timers;
    std::vector<std::string> log; // UI thread only
    std::map<std::string, WatcherDefinition> definitions;
    std::vector<std::unique_ptr<ListedMonitor>> monitors;
    ThreadDispatchExecutor executor{{}};
    ChangeQueue queue{ChangeQueue::Services{
        .timers = timers,
        .runner = runner,
        .executor = executor,
        .appendLog = [this](const std::string& line) { log.push_back(line); },
        .nolockWaitMs = [] { return 5000LL; },
        .definitionOf = [this](const ChangeSource& m) -> std::optional<WatcherDefinition> {
            return definitions.at(m.name());
        },
        .dataFolder = "/data/",
        .readDefinition = [](const std::string&) { return WatcherDefinition(); },
    }};
};

TEST_F(DispatchThreadsTest, AWriterWaitHoldsUpNeitherTheUiThreadNorAnotherWatcher) {
    define("slow", "slow %s");
    define("fast", "fast %s");
    ListedMonitor& slow = watch("slow");
    ListedMonitor& fast = watch("fast");
    runner.hold("/slow/held");
    report(slow, {"/slow/held"});
    ASSERT_TRUE(timer(0).fire());
    ASSERT_TRUE(waitFor([&] { return runner.blocked() == 1; }));

    // The UI thread goes on: reports are collected, and the other watcher's dispatch runs meanwhile.
    report(fast, {"/fast/a"});
    EXPECT_EQ(queue.queuedFiles("fast"), std::vector<std::string>{"/fast/a"});
    report(slow, {"/slow/b"});
    EXPECT_EQ(queue.queuedFiles("slow"), std::vector<std::string>{"/slow/b"});
    ASSERT_TRUE(timer(1).fire());
    ASSERT_TRUE(pumpUntil([&] { return logged("Multiple Execute - " + each("fast %s", "/fast/a")); }));
    EXPECT_EQ(runner.runs(), std::vector<std::string>{each("fast %s", "/fast/a")});
    EXPECT_TRUE(queue.dispatching());

    runner.release("/slow/held");
    ASSERT_TRUE(pumpUntil([&] { return !queue.dispatching(); }));
    EXPECT_EQ(runner.runs(),
              (std::vector<std::string>{each("fast %s", "/fast/a"), each("slow %s", "/slow/held")}));
    // What came during the dispatch waits for its own.
    EXPECT_EQ(queue.queuedFiles("slow"), std::vector<std::string>{"/slow/b"});
}

// One watcher's dispatches never overlap: a quiet time that elapses during one starts the next when it
// has ended, with every file queued till then; files put back go first, and all run in queue order.
TEST_F(DispatchThreadsTest, AWatchersDispatchesRunOneAfterAnotherInQueueOrder) {
    define("in", "probe %s");
    ListedMonitor& monitor = watch("in");
    runner.hold("/in/1");
    runner.setGrowing("/in/2", true);
    report(monitor, {"/in/1", "/in/2", "/in/3"});
    ASSERT_TRUE(timer(0).fire());
    ASSERT_TRUE(waitFor([&] { return runner.blocked() == 1; }));
    report(monitor, {"/in/4"});
    report(monitor, {"/in/5", "/in/2"});
    ASSERT_TRUE(timer(0).fire());
    // The second stays behind the first.
    executor.runPosted();
    EXPECT_EQ(runner.waits(), 0);
    EXPECT_EQ(queue.queuedFiles("in"), (std::vector<std::string>{"/in/4", "/in/5", "/in/2"}));

    runner.release("/in/1");
    ASSERT_TRUE(pumpUntil([&] { return runner.runs().size() == 4; }));
    EXPECT_EQ(runner.runs(),
              (std::vector<std::string>{each("probe %s", "/in/1"), each("probe %s", "/in/3"),
                                        each("probe %s", "/in/4"), each("probe %s", "/in/5")}));
    ASSERT_TRUE(pumpUntil([&] { return !queue.dispatching(); }));
    // Both dispatches looked at all their files; the one still growing is said so once.
    EXPECT_EQ(runner.waits(), 6);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Still being written - run when its writer is done: /in/2"),
              1);
    EXPECT_EQ(queue.queuedFiles("in"), std::vector<std::string>{"/in/2"});
    runner.setGrowing("/in/2", false);
    ASSERT_TRUE(recheckTimer(0).fire());
    ASSERT_TRUE(pumpUntil([&] { return runner.runs().size() == 5; }));
    EXPECT_EQ(runner.runs().back(), each("probe %s", "/in/2"));
}

// The clean stop waits for the dispatch under way, then runs what is queued, a file still being written
// included, each file once; every line the lanes wrote is in the log when it returns.
TEST_F(DispatchThreadsTest, TheCleanStopWaitsForTheDispatchUnderWayAndRunsEverythingOnce) {
    define("a", "A %s");
    define("b", "B %s");
    ListedMonitor& a = watch("a");
    ListedMonitor& b = watch("b");
    runner.hold("/a/1");
    runner.setGrowing("/a/1", true);
    report(a, {"/a/1"});
    ASSERT_TRUE(timer(0).fire());
    ASSERT_TRUE(waitFor([&] { return runner.blocked() == 1; }));
    report(a, {"/a/2"});
    report(b, {"/b/1"});
    queue.setPaused(true);
    report(b, {"/b/2"});

    std::atomic<bool> stopping = false;
    std::thread writerDone([&] {
        waitFor([&] { return stopping.load(); });
        runner.release("/a/1");
    });
    stopping = true;
    queue.dispatchPending();
    writerDone.join();

    const auto runs = runner.runs();
    std::multiset<std::string> ran(runs.begin(), runs.end());
    EXPECT_EQ(ran, (std::multiset<std::string>{each("A %s", "/a/1"), each("A %s", "/a/2"),
                                               each("B %s", "/b/1"), each("B %s", "/b/2")}));
    // Put back once, then run at the stop with the final run's rule, before what came after it.
    EXPECT_TRUE(logged("Run while its writer still holds it: /a/1"));
    const auto position = [&](const std::string& line) { return std::find(runs.begin(), runs.end(), line); };
    EXPECT_LT(position(each("A %s", "/a/1")), position(each("A %s", "/a/2")));
    EXPECT_TRUE(logged("Multiple Execute - " + each("B %s", "/b/2")));
    EXPECT_FALSE(queue.dispatching());
    EXPECT_TRUE(queue.queuedFiles().empty());
}

// Commands from several threads at once: never more running than the limit, every command started once,
// and those that waited start in the order they began to wait.
TEST(CommandBoundThreadsTest, ConcurrentCallersKeepTheLimitAndTheOrder) {
    constexpr int kThreads = 4, kEach = 40;
    constexpr long long kLimit = 3;
    ThreadDispatchExecutor executor{{}};
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<long long> alive; // started processes, oldest first
    int runningNow = 0, mostRunning = 0;
    std::multiset<std::string> started;
    std::atomic<long long> nextPid = 1;

    class StartingRunner final : public CommandRunner {
    public:
        explicit StartingRunner(std::function<void(const std::string&)> onStart)
            : onStart_(std::move(onStart)) {}
        std::error_code executeCommand(const CommandToRun& command) override {
            onStart_(command.line);
            return {};
        }
        void executeVerb(const std::string&, const std::string&, const std::string&) override {}
        bool fileExists(const std::string&) override { return true; }
        std::vector<UnlockWait> waitForFilesUnlock(const std::vector<std::string>& p, long long) override {
            return std::vector<UnlockWait>(p.size(), UnlockWait::Unlocked);
        }
        CommandToRun formatCommand(const std::string& c, const std::string&) override { return {c, {}}; }
        CommandToRun formatBatchCommand(const std::string& c, const std::vector<std::string>&) override {
            return {c, {}};
        }
        platform::ArgumentLimits argumentLimits() override { return {1u << 30, 1u << 20}; }
        std::string errorText(const std::error_code&) override { return "error"; }

    private:
        std::function<void(const std::string&)> onStart_;
    };

    std::vector<std::string> log; // UI thread only
    CommandBound* boundPtr = nullptr;
    StartingRunner inner([&](const std::string& line) {
        const long long pid = nextPid++;
        boundPtr->processStarted(pid);
        std::lock_guard lock(mutex);
        started.insert(line);
        mostRunning = std::max(mostRunning, ++runningNow);
        alive.push_back(pid);
        changed.notify_all();
    });
    CommandBound bound{CommandBound::Services{
        .inner = inner,
        .appendLog = [&](const std::string& line) { log.push_back(line); },
        .starter = executor.createLane(),
    }};
    boundPtr = &bound;
    bound.setPost([&](std::function<void()> step) { executor.post(std::move(step)); });
    bound.setLimit(kLimit);

    // Processes end, oldest first, while commands keep coming; none before more commands came than the
    // limit lets run, so that some surely waited for a free slot.
    std::atomic<bool> done = false;
    std::atomic<int> issued = 0;
    std::thread reaper([&] {
        std::unique_lock lock(mutex);
        while (!done && issued.load() <= kLimit)
            changed.wait_for(lock, std::chrono::milliseconds(5));
        while (!done) {
            if (!changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return !alive.empty(); }))
                continue;
            const long long pid = alive.front();
            alive.pop_front();
            --runningNow;
            lock.unlock();
            bound.processEnded(pid, {});
            lock.lock();
        }
    });
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t)
        callers.emplace_back([&bound, &issued, t] {
            for (int i = 0; i < kEach; ++i) {
                bound.executeCommand({"cmd-" + std::to_string(t) + "-" + std::to_string(i),
                                      {},
                                      {},
                                      "watcher-" + std::to_string(t)});
                ++issued;
            }
        });
    for (auto& caller : callers)
        caller.join();
    const bool allStarted = waitFor([&] {
        executor.runPosted();
        std::lock_guard lock(mutex);
        return started.size() == kThreads * kEach;
    });
    done = true;
    reaper.join();
    executor.runPosted();
    ASSERT_TRUE(allStarted);

    std::lock_guard lock(mutex);
    EXPECT_LE(mostRunning, kLimit);
    EXPECT_EQ(std::set<std::string>(started.begin(), started.end()).size(), started.size())
        << "started twice";
    std::vector<std::string> waited, startedAfter;
    for (const auto& line : log) {
        const auto dash = line.rfind(" - ");
        if (line.find(": waiting for a free slot, ") != std::string::npos)
            waited.push_back(line.substr(dash + 3));
        else if (line.find(": started after waiting - ") != std::string::npos)
            startedAfter.push_back(line.substr(dash + 3));
    }
    EXPECT_FALSE(waited.empty()) << "nothing ever waited: the limit was not reached";
    EXPECT_EQ(startedAfter, waited);
    // Each line names the watcher its command came with.
    for (const auto& line : log) {
        const auto command = line.substr(line.rfind(" - ") + 3);
        EXPECT_EQ(line.substr(0, line.find(':')), "watcher-" + command.substr(4, command.find('-', 4) - 4));
    }
}

} // namespace
} // namespace quorandel::testing
