// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileChangesMonitor.h"
#include "engine/FolderError.h"
#include "platform/PathRules.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnderWine.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace quorandel {

void PrintTo(const ReportedFile& file, std::ostream* out) {
    *out << (file.isNew ? "new " : "changed ") << file.path;
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Files = std::vector<std::string>;

void touch(const std::string& path, long long seconds) {
    fs::last_write_time(path, fs::file_time_type(std::chrono::seconds(seconds)));
}

// Lets the notifier threads' waits for a change through one at a time, when the test says so: each
// hand-over then reads exactly the changes made before it.
class Gate {
public:
    // changed: the test changed the folder, so the wait lets the hand-over through once it saw that.
    void open(bool changed) {
        std::lock_guard lock(mutex_);
        passes_.push_back(changed);
        opened_.notify_all();
    }
    // Blocks until a pass is open (its changed flag) or a stop is requested (none).
    std::optional<bool> pass(const platform::ChangeNotification& stopping) {
        std::unique_lock lock(mutex_);
        // A cancelled monitor's thread leaves the passes to the others.
        while (passes_.empty() || stopping.stopRequested()) {
            if (stopping.stopRequested())
                return std::nullopt;
            opened_.wait_for(lock, 20ms);
        }
        const bool changed = passes_.front();
        passes_.pop_front();
        return changed;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    std::deque<bool> passes_;
};

// Real inotify notifications behind the gate. Without names every reading lists the whole folder, as
// after lost events or a re-armed watch.
class GatedNotification final : public platform::ChangeNotification {
public:
    GatedNotification(std::unique_ptr<platform::ChangeNotification> real, Gate& gate, bool withNames)
        : real_(std::move(real)), gate_(gate), withNames_(withNames) {}
    platform::Result<void> arm(const std::string& folder) override { return real_->arm(folder); }
    void disarm() override { real_->disarm(); }
    platform::ChangeWait wait(std::optional<std::chrono::milliseconds> timeout) override {
        if (timeout)
            return real_->wait(timeout);
        const auto changed = gate_.pass(*real_);
        if (!changed)
            return platform::ChangeWait::Stopped;
        // Events reach the watch through the program's one reader: drain until they stop coming, so the
        // hand-over reads all the test did, and a pass without changes hands over all the same.
        if (*changed && real_->wait(std::nullopt) == platform::ChangeWait::Stopped)
            return platform::ChangeWait::Stopped;
        for (;;) {
            const auto woke = real_->wait(100ms);
            if (woke == platform::ChangeWait::Stopped)
                return woke;
            if (woke != platform::ChangeWait::Changed)
                return platform::ChangeWait::Changed;
        }
    }
    std::optional<std::vector<std::string>> takeChangedNames() override {
        auto names = real_->takeChangedNames();
        return withNames_ ? names : std::nullopt;
    }
    void forgetChangedNames() override { real_->forgetChangedNames(); }
    void stop() override { real_->stop(); }
    bool stopRequested() const override { return real_->stopRequested(); }
    std::uint64_t fileSystem() const override { return real_->fileSystem(); }

private:
    std::unique_ptr<platform::ChangeNotification> real_;
    Gate& gate_;
    const bool withNames_;
};

class GatedNotifications final : public platform::ChangeNotificationFactory {
public:
    GatedNotifications(Gate& gate, bool withNames) : gate_(gate), withNames_(withNames) {}
    std::unique_ptr<platform::ChangeNotification> create() override {
        return std::make_unique<GatedNotification>(real_->create(), gate_, withNames_);
    }

private:
    std::unique_ptr<platform::ChangeNotificationFactory> real_ = platform::makeChangeNotificationFactory();
    Gate& gate_;
    const bool withNames_;
};

// The real directory, recording on which thread each read was made.
class RecordingDirectory final : public platform::Directory {
public:
    explicit RecordingDirectory(platform::Directory& real) : real_(real) {}
    platform::Result<std::vector<platform::DirectoryEntry>>
    list(const std::string& folder, const std::function<bool(std::string_view)>& wanted, bool withTimes,
         const std::function<bool(std::string_view)>& timeWanted) override {
        record(listings);
        return real_.list(folder, wanted, withTimes, timeWanted);
    }
    platform::Result<std::string> finalPath(const std::string& path) override {
        record(others);
        return real_.finalPath(path);
    }
    bool isDirectory(const std::string& path) override {
        record(others);
        return real_.isDirectory(path);
    }
    platform::Result<std::optional<platform::DirectoryEntry>>
    entry(const std::string& folder, const std::string& name, bool withTime) override {
        record(reads);
        return real_.entry(folder, name, withTime);
    }
    // Forgets what was recorded; reads from the calling thread count from here on.
    void watchThread() {
        std::lock_guard lock(mutex_);
        watched_ = std::this_thread::get_id();
        listings = reads = others = onWatchedThread = 0;
    }
    int total() const { return listings + reads + others; }
    // While held, reads from other threads than the watched one wait.
    void hold(bool held) {
        std::lock_guard lock(mutex_);
        held_ = held;
        released_.notify_all();
    }
    bool holding() {
        std::lock_guard lock(mutex_);
        return waiting_ > 0;
    }
    std::atomic<int> listings{0}, reads{0}, others{0}, onWatchedThread{0};

private:
    void record(std::atomic<int>& counter) {
        ++counter;
        std::unique_lock lock(mutex_);
        if (std::this_thread::get_id() == watched_) {
            ++onWatchedThread;
            return;
        }
        ++waiting_;
        released_.wait(lock, [this] { return !held_; });
        --waiting_;
    }
    platform::Directory& real_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id watched_;
    bool held_ = false;
    int waiting_ = 0;
};

struct Lists {
    Files added;
    Files changed;
    std::vector<ReportedFile> inOrder = {};
};

Files sortedFiles(Files files) {
    std::sort(files.begin(), files.end());
    return files;
}

using Snapshot = std::vector<std::pair<std::string, std::int64_t>>;
Snapshot sorted(const std::vector<ListedFile>& files) {
    Snapshot result;
    for (const ListedFile& file : files)
        result.emplace_back(file.path, file.lastWrite);
    std::sort(result.begin(), result.end());
    return result;
}

// One monitor whose hand-overs come when the test lets them, each one queried in the queue's order.
// The parameter: whether the events name what changed (else every reading lists the folder).
class FileChanges : public ::testing::TestWithParam<bool> {
protected:
    Gate gate;
    GatedNotifications notifications{gate, GetParam()};
    testing::EngineHarness harness;
    RecordingDirectory directory{*harness.directory};
    EngineServices services{harness.ui, notifications, directory, harness.threads};
    testing::TempDir dir;
    FileChangesMonitor monitor{services};
    std::vector<Lists> handOvers;
    std::vector<std::string> errors;
    // The threads read through the recording directory until they end.
    ~FileChanges() override {
        monitor.cancel();
        harness.allThreadsEnded();
    }

    // Whether the handler takes the lists (calls the reset) at the next hand-overs.
    bool take = true;
    // Run by the handler after it took the lists.
    std::function<void()> afterTaking;

    std::string at(const std::string& name) const {
        return platform::withTrailingSeparator(dir.str()) + name;
    }
    // What the folder holds now, as the snapshot should after a hand-over that took it all in.
    Snapshot listed(const std::string& mask, bool withTimes) {
        return sorted(listMatchingFiles(*harness.directory, dir.str(), mask, withTimes));
    }

    void attach() {
        monitor.setOnChange([this](FolderMonitor&) {
            Lists lists{monitor.collectNewFiles(), {}};
            if (monitor.watchingAttributes())
                lists.changed = monitor.collectChangedFiles();
            lists.inOrder = monitor.collectReportedFiles();
            handOvers.push_back(lists);
            if (take)
                monitor.resetFileLists();
            if (afterTaking)
                afterTaking();
        });
        monitor.setOnError([this](FolderMonitor&, const std::string& message) { errors.push_back(message); });
    }
    void watch(const std::string& mask, bool changedFiles, bool newFiles) {
        attach();
        monitor.watch(dir.str(), mask, changedFiles, newFiles);
    }
    // Lets one hand-over through and returns its lists. changed: the test changed the folder before.
    Lists handOver(bool changed = true) {
        const std::size_t before = handOvers.size();
        gate.open(changed);
        EXPECT_TRUE(harness.pumpUntil([&] { return handOvers.size() > before; }));
        return handOvers.size() > before ? handOvers.back() : Lists{};
    }
};

TEST_P(FileChanges, ReportsNewAndChangedFilesButNotDeletions) {
    dir.write("old.txt");
    dir.write("gone.txt");
    dir.write("skip.log");
    touch(at("old.txt"), 1000);
    watch("*.txt", true, true);
    EXPECT_EQ(monitor.folder(), platform::withTrailingSeparator(dir.str()));

    auto first = handOver(false);
    EXPECT_EQ(first.added, Files{});
    EXPECT_EQ(first.changed, Files{});

    dir.write("new.txt");
    dir.write("new.log");
    touch(at("old.txt"), 999); // backwards counts too
    fs::remove(at("gone.txt"));
    auto second = handOver();
    EXPECT_EQ(second.added, Files{at("new.txt")});
    EXPECT_EQ(second.changed, Files{at("old.txt")});

    // Renamed: the new name is new. Replaced by a copy with the same time: nothing.
    fs::rename(at("new.txt"), at("renamed.txt"));
    touch(at("old.txt"), 500);
    fs::remove(at("old.txt"));
    dir.write("old.txt", "other content");
    touch(at("old.txt"), 500);
    auto third = handOver();
    EXPECT_EQ(third.added, Files{at("renamed.txt")});
    EXPECT_EQ(third.changed, Files{at("old.txt")}); // 999 -> 500 across the replacement
    auto fourth = handOver(false);
    EXPECT_EQ(fourth.added, Files{});
    EXPECT_EQ(fourth.changed, Files{});
    EXPECT_EQ(sorted(monitor.snapshotFiles()), listed("*.txt", true));
}

// New and changed files come in one list in the order they arrived; where only a listing is known, by
// last-write time, then by name as people count.
TEST_P(FileChanges, NewAndChangedFilesComeInTheOrderTheyArrived) {
    dir.write("old.txt");
    touch(at("old.txt"), 1000);
    watch("*.txt", true, true);
    handOver(false);

    dir.write("b.txt");
    touch(at("b.txt"), 1000);
    touch(at("old.txt"), 2000);
    dir.write("a10.txt");
    touch(at("a10.txt"), 3000);
    dir.write("a2.txt");
    touch(at("a2.txt"), 3000);
    const bool namesKnown = GetParam();
    const std::vector<ReportedFile> expected =
        namesKnown
            ? std::vector<ReportedFile>{{at("b.txt"), true},
                                        {at("old.txt"), false},
                                        {at("a10.txt"), true},
                                        {at("a2.txt"), true}}
            : std::vector<ReportedFile>{
                  {at("b.txt"), true}, {at("old.txt"), false}, {at("a2.txt"), true}, {at("a10.txt"), true}};
    EXPECT_EQ(handOver().inOrder, expected);
}

TEST_P(FileChanges, ChangesAreNotReportedWhenOnlyNewFilesAreWatched) {
    dir.write("a.txt");
    watch("", false, true);
    EXPECT_EQ(monitor.extensionMask(), "*.*");
    touch(at("a.txt"), 42);
    dir.write("README");
    const Lists lists = handOver();
    EXPECT_EQ(lists.added, Files{at("README")});
    EXPECT_EQ(monitor.collectChangedFiles(), Files{});
    EXPECT_EQ(sorted(monitor.snapshotFiles()), listed("*.*", false)); // times all 0
}

// The handler threw, or did not take the lists: the snapshot is as it was, and the next hand-over finds
// the same files again, also when nothing changed since; once taken they are not reported again.
TEST_P(FileChanges, ListsNotTakenAreReportedAgainByTheNextHandOver) {
    dir.write("old.txt");
    watch("*.*", true, true);
    dir.write("new.txt");
    touch(at("old.txt"), 77);
    take = false;
    const Lists untaken = handOver();
    EXPECT_EQ(untaken.added, Files{at("new.txt")});
    EXPECT_EQ(untaken.changed, Files{at("old.txt")});

    // Taken halfway: collected, then the handler fails before the reset.
    take = true;
    monitor.setOnChange([this](FolderMonitor&) {
        handOvers.push_back({monitor.collectNewFiles(), monitor.collectChangedFiles()});
        throw std::runtime_error("queue failed");
    });
    dir.write("later.txt");
    const Lists failed = handOver();
    EXPECT_EQ(sortedFiles(failed.added), (Files{at("later.txt"), at("new.txt")}));
    EXPECT_EQ(failed.changed, Files{at("old.txt")});
    EXPECT_EQ(errors, Files{"queue failed"});

    attach();
    const Lists again = handOver(false); // nothing changed since
    EXPECT_EQ(sortedFiles(again.added), (Files{at("later.txt"), at("new.txt")}));
    EXPECT_EQ(again.changed, Files{at("old.txt")});
    const Lists after = handOver(false);
    EXPECT_EQ(after.added, Files{});
    EXPECT_EQ(after.changed, Files{});
    // Outside a hand-over there is nothing to take.
    EXPECT_EQ(monitor.collectNewFiles(), Files{});
    monitor.resetFileLists();
}

// Read by the step itself right after it took the lists, before the thread renewed the snapshot.
TEST_P(FileChanges, TheSnapshotCopyHoldsTheListsTakenAtOnce) {
    dir.write("kept.txt");
    dir.write("gone.txt");
    watch("*.txt", true, true);
    std::vector<ListedFile> seen;
    afterTaking = [&] { seen = monitor.snapshotFiles(); };
    dir.write("added.txt");
    fs::remove(at("gone.txt"));
    touch(at("kept.txt"), 9);
    handOver();
    EXPECT_EQ(sorted(seen), listed("*.txt", true));
    EXPECT_EQ(seen.size(), 2u);
}

// The step of a hand-over receives finished lists: every read of the folder, named entries or a whole
// listing, the check that the folder is still there, runs on the notifier thread.
TEST_P(FileChanges, TheUiThreadsStepReadsNothing) {
    for (int i = 0; i < 50; ++i)
        dir.write("f" + std::to_string(i) + ".txt");
    watch("*.txt", true, true);
    directory.watchThread(); // the start lists on the UI thread, as the start of a watcher does
    dir.write("new.txt");
    touch(at("f7.txt"), 3);
    const Lists lists = handOver();
    EXPECT_EQ(lists.added, Files{at("new.txt")});
    EXPECT_EQ(lists.changed, Files{at("f7.txt")});
    fs::remove(at("f8.txt"));
    handOver();
    EXPECT_GT(directory.total(), 0);
    EXPECT_EQ(GetParam() ? directory.reads > 0 : directory.listings == 2, true);
    EXPECT_EQ(directory.onWatchedThread, 0);
}

// A reload replaces a monitor while its thread is still reading for a hand-over: the copy of the snapshot
// and the take-over read it as it stands, the replaced monitor never calls back, and what arrived is
// reported by its successor once.
TEST_P(FileChanges, ASnapshotIsTakenOverWhileTheReplacedMonitorsThreadReads) {
    dir.write("old.txt");
    watch("*.txt", true, true);
    directory.watchThread();
    directory.hold(true);
    dir.write("new.txt");
    gate.open(true);
    ASSERT_TRUE(testing::waitFor([&] { return directory.holding(); }));
    EXPECT_EQ(sorted(monitor.snapshotFiles()).size(), 1u);

    FileChangesMonitor successor(services);
    std::vector<Lists> reports;
    successor.setOnChange([&](FolderMonitor&) {
        reports.push_back({successor.collectNewFiles(), successor.collectChangedFiles()});
        successor.resetFileLists();
    });
    monitor.cancel();
    successor.watch(dir.str(), "*.txt", true, true, &monitor);
    directory.hold(false);
    ASSERT_TRUE(harness.pumpUntil([&] { return !reports.empty() && harness.threads.running() == 1; }));
    EXPECT_EQ(reports[0].added, Files{at("new.txt")});
    EXPECT_EQ(reports[0].changed, Files{});
    EXPECT_EQ(sorted(successor.snapshotFiles()), listed("*.txt", true));
    EXPECT_TRUE(handOvers.empty());
    successor.cancel();
}

TEST_P(FileChanges, ReadingErrorsCarryTheirCodeAndLeaveTheSnapshotAsItWas) {
    {
        FileChangesMonitor missing(services);
        try {
            missing.watch(at("missing"), "*.*", true, true);
            ADD_FAILURE() << "a missing folder starts nothing";
        } catch (const FolderError& e) {
            EXPECT_EQ(std::string(e.what()), "The specified path was not found");
            EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        }
        EXPECT_EQ(harness.threads.running(), 0u);
    }
    if (testing::underWine())
        GTEST_SKIP() << "Wine never completes a change read on a folder that was moved away";

    dir.write("kept");
    std::vector<std::error_code> codes;
    monitor.setOnChange([&](FolderMonitor&) {
        try {
            handOvers.push_back({monitor.collectNewFiles(), {}});
            monitor.resetFileLists();
        } catch (const FolderError& e) {
            codes.push_back(e.code());
            throw;
        }
    });
    monitor.setOnError([this](FolderMonitor&, const std::string& message) { errors.push_back(message); });
    monitor.watch(dir.str(), "*.*", true, true);

    // The folder goes away and comes back with its old file and a new one.
    const std::string aside = dir.str() + ".aside";
    fs::rename(dir.path(), aside);
    gate.open(true);
    ASSERT_TRUE(harness.pumpUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes[0], std::errc::no_such_file_or_directory);
    EXPECT_EQ(errors, Files{"The specified path was not found"});
    // The thread watches for the folder's return and says nothing more meanwhile.
    ASSERT_TRUE(harness.pumpUntil([&] { return harness.ui.requested >= 2; }));
    fs::rename(aside, dir.path());
    dir.write("arrived");
    ASSERT_TRUE(harness.pumpUntil([&] {
        gate.open(false);
        return std::any_of(handOvers.begin(), handOvers.end(),
                           [&](const Lists& l) { return !l.added.empty(); });
    }));
    Files added;
    for (const Lists& lists : handOvers)
        added.insert(added.end(), lists.added.begin(), lists.added.end());
    EXPECT_EQ(added, Files{at("arrived")});
    monitor.cancel();
}

// A baseline saved from an earlier run: the first hand-over, at once, reports what is new or changed
// against it, and only once. Entries that cannot be in the folder are left out.
TEST_P(FileChanges, ABaselineIsTheFirstSnapshot) {
    for (const bool changedFiles : {true, false}) {
        testing::TempDir folder;
        folder.write("same.txt");
        folder.write("touched.txt");
        folder.write("arrived.txt");
        folder.write("other.log");
        const std::string prefix = platform::withTrailingSeparator(folder.str());
        std::map<std::string, std::int64_t> times;
        for (const ListedFile& file : listMatchingFiles(*harness.directory, folder.str(), "*", true))
            times[file.path] = file.lastWrite;
        std::vector<ListedFile> baseline = {{prefix + "same.txt", times[prefix + "same.txt"]},
                                            {prefix + "touched.txt", times[prefix + "touched.txt"] - 1},
                                            {prefix + "deleted.txt", 5},
                                            {prefix + "same.txt", 1},
                                            {prefix + "sub/arrived.txt", 1},
                                            {"/elsewhere/arrived.txt", 1}};
        FileChangesMonitor baselined(services);
        std::vector<Lists> reports;
        baselined.setOnChange([&](FolderMonitor&) {
            reports.push_back({baselined.collectNewFiles(), baselined.collectChangedFiles()});
            baselined.resetFileLists();
        });
        baselined.watch(folder.str(), "*.txt", changedFiles, true, baseline);
        ASSERT_TRUE(harness.pumpUntil([&] { return !reports.empty(); })) << changedFiles;
        EXPECT_EQ(reports[0].added, Files{prefix + "arrived.txt"});
        EXPECT_EQ(reports[0].changed, changedFiles ? Files{prefix + "touched.txt"} : Files{});
        gate.open(false);
        ASSERT_TRUE(harness.pumpUntil([&] { return reports.size() == 2; }));
        EXPECT_EQ(reports[1].added, Files{});
        EXPECT_EQ(reports[1].changed, Files{});
        baselined.cancel();
    }
}

INSTANTIATE_TEST_SUITE_P(Readings, FileChanges, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "NamedEntries" : "WholeListings"; });

// The real directory, counting whole listings and single reads.
class CountingDirectory final : public platform::Directory {
public:
    explicit CountingDirectory(platform::Directory& real) : real_(real) {}
    platform::Result<std::vector<platform::DirectoryEntry>>
    list(const std::string& folder, const std::function<bool(std::string_view)>& wanted, bool withTimes,
         const std::function<bool(std::string_view)>& timeWanted) override {
        ++listings;
        return real_.list(folder, wanted, withTimes, timeWanted);
    }
    platform::Result<std::string> finalPath(const std::string& path) override {
        return real_.finalPath(path);
    }
    bool isDirectory(const std::string& path) override { return real_.isDirectory(path); }
    platform::Result<std::optional<platform::DirectoryEntry>>
    entry(const std::string& folder, const std::string& name, bool withTime) override {
        ++reads;
        return real_.entry(folder, name, withTime);
    }
    std::atomic<int> listings{0};
    std::atomic<int> reads{0};

private:
    platform::Directory& real_;
};

void takeInto(FileChangesMonitor& monitor, std::vector<Lists>& handOvers) {
    Lists lists{monitor.collectNewFiles(), {}};
    if (monitor.watchingAttributes())
        lists.changed = monitor.collectChangedFiles();
    monitor.resetFileLists();
    handOvers.push_back(lists);
}

TEST(FileChangesNotified, AHandOverReadsTheTimesOfTheFilesItsEventsNamed) {
    // The real notification: only new files and files named by events have their times read.
    testing::EngineHarness harness;
    testing::TempDir dir;
    const auto at = [&](const std::string& name) { return dir.at(name); };
    dir.write("a.txt");
    dir.write("b.txt");
    FileChangesMonitor monitor(harness.services);
    std::map<std::string, int> added, changed;
    monitor.setOnChange([&](FolderMonitor&) {
        std::vector<Lists> result;
        takeInto(monitor, result);
        for (const auto& file : result[0].added)
            ++added[file];
        for (const auto& file : result[0].changed)
            ++changed[file];
    });
    monitor.watch(dir.str(), "*.txt", true, true);
    touch(at("b.txt"), 77);
    ASSERT_TRUE(harness.pumpUntil([&] { return changed[at("b.txt")] == 1; }));
    dir.write("c.txt");
    touch(at("c.txt"), 5);
    ASSERT_TRUE(harness.pumpUntil([&] { return added[at("c.txt")] == 1; }));
    const int before = changed[at("c.txt")];
    touch(at("c.txt"), 6);
    ASSERT_TRUE(harness.pumpUntil([&] { return changed[at("c.txt")] > before; }));
    EXPECT_EQ(added, (std::map<std::string, int>{{at("c.txt"), 1}}));
    EXPECT_EQ(changed[at("a.txt")], 0);
    EXPECT_EQ(changed[at("b.txt")], 1);
}

// A hand-over whose events named what changed reads those entries only, however large the folder: new,
// deleted, re-created and changed files come out as from a listing, and the snapshot stays consistent
// through removals from its middle.
TEST(FileChangesNotified, AHandOverReadsOnlyTheEntriesItsEventsNamed) {
    testing::EngineHarness harness;
    testing::TempDir dir;
    const auto at = [&](const std::string& name) { return dir.at(name); };
    for (int i = 0; i < 300; ++i)
        dir.write("old" + std::to_string(i) + ".txt");
    CountingDirectory directory(*harness.directory);
    const EngineServices counted{harness.ui, *harness.notifications, directory, harness.threads};
    FileChangesMonitor monitor(counted);
    std::vector<Lists> handOvers;
    monitor.setOnChange([&](FolderMonitor&) { takeInto(monitor, handOvers); });
    monitor.watch(dir.str(), "*.txt", true, true);
    const int listingsAtStart = directory.listings;
    const auto settle = [&](const std::function<bool()>& done) {
        return harness.pumpUntil([&] { return done(); });
    };
    const auto reported = [&](const std::string& name, bool changed) {
        for (const auto& h : handOvers)
            for (const auto& file : changed ? h.changed : h.added)
                if (file == at(name))
                    return true;
        return false;
    };

    dir.write("new.txt");
    ASSERT_TRUE(settle([&] { return reported("new.txt", false); }));
    fs::remove(at("old7.txt"));
    fs::remove(at("old150.txt"));
    dir.write("ignored.jpg");
    touch(at("old3.txt"), 42);
    ASSERT_TRUE(settle([&] { return reported("old3.txt", true); }));
    // Deleted and written again: new once more.
    dir.write("old7.txt");
    ASSERT_TRUE(settle([&] { return reported("old7.txt", false); }));
    EXPECT_EQ(directory.listings, listingsAtStart);
    EXPECT_GT(directory.reads, 0);
    EXPECT_FALSE(reported("old150.txt", false));
    EXPECT_FALSE(reported("ignored.jpg", false));

    monitor.cancel();
    // The thread may still be reading through the counting directory.
    EXPECT_TRUE(harness.allThreadsEnded());
}

TEST(FileChangesNotified, AnEmptyFolderGivesEmptyLists) {
    testing::EngineHarness harness;
    testing::TempDir dir;
    FileChangesMonitor monitor(harness.services);
    monitor.watch(dir.str(), "*.*", true, true);
    monitor.setName("caption");
    EXPECT_EQ(monitor.name(), "caption");
    EXPECT_TRUE(monitor.watchingNewFiles());
    EXPECT_EQ(monitor.snapshotFiles().size(), 0u);
    EXPECT_EQ(monitor.collectNewFiles(), Files{});
    EXPECT_EQ(monitor.collectChangedFiles(), Files{});
}

} // namespace
} // namespace quorandel
