#include "engine/FileChangesMonitor.h"
#include "platform/PathRules.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/NamesUnknownNotifications.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorandel {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::string>;

// The queries a hand-over makes, in the registry's order, driven here without the notifier thread.
struct HandOver {
    Files added;
    Files changed;
};
HandOver handOver(FileChangesMonitor& monitor) {
    HandOver result{monitor.collectNewFiles(), {}};
    if (monitor.watchingAttributes())
        result.changed = monitor.collectChangedFiles();
    monitor.resetFileLists();
    return result;
}

void touch(const std::string& path, long long seconds) {
    fs::last_write_time(path, fs::file_time_type(std::chrono::seconds(seconds)));
}

// The queries here run outside hand-overs, while the notifier thread may not have read the events yet:
// the names of changed files stay unknown, so every query reads every time.
class FileChanges : public ::testing::Test {
protected:
    testing::EngineHarness harness;
    testing::NamesUnknownNotifications notifications;
    EngineServices services{harness.ui, notifications, *harness.directory, harness.threads};
    testing::TempDir dir;
    std::string at(const std::string& name) const {
        return platform::withTrailingSeparator(dir.str()) + name;
    }
};

TEST_F(FileChanges, ReportsNewAndChangedFilesButNotDeletions) {
    dir.write("old.txt");
    dir.write("gone.txt");
    dir.write("skip.log");
    touch(at("old.txt"), 1000);
    FileChangesMonitor monitor(services);
    monitor.watch(dir.str(), "*.txt", true, true);
    EXPECT_EQ(monitor.folder(), platform::withTrailingSeparator(dir.str()));

    auto first = handOver(monitor);
    EXPECT_TRUE(first.added.empty());
    EXPECT_TRUE(first.changed.empty());

    dir.write("new.txt");
    dir.write("new.log");
    touch(at("old.txt"), 999); // backwards counts too
    fs::remove(at("gone.txt"));
    auto second = handOver(monitor);
    EXPECT_EQ(second.added, Files{at("new.txt")});
    EXPECT_EQ(second.changed, Files{at("old.txt")});

    // Renamed: the new name is new. Replaced by a copy with the same time: nothing.
    fs::rename(at("new.txt"), at("renamed.txt"));
    touch(at("old.txt"), 500);
    fs::remove(at("old.txt"));
    dir.write("old.txt", "other content");
    touch(at("old.txt"), 500);
    auto third = handOver(monitor);
    EXPECT_EQ(third.added, Files{at("renamed.txt")});
    EXPECT_EQ(third.changed, Files{at("old.txt")}); // 999 -> 500 across the replacement
    auto fourth = handOver(monitor);
    EXPECT_TRUE(fourth.added.empty());
    EXPECT_TRUE(fourth.changed.empty());
}

TEST_F(FileChanges, ChangesAreNotReportedWhenOnlyNewFilesAreWatched) {
    dir.write("a.txt");
    FileChangesMonitor monitor(services);
    monitor.watch(dir.str(), "", false, true);
    EXPECT_EQ(monitor.extensionMask(), "*.*");
    touch(at("a.txt"), 42);
    dir.write("README");
    EXPECT_EQ(monitor.collectChangedFiles(), Files{});
    EXPECT_EQ(monitor.collectNewFiles(), Files{at("README")});
}

TEST_F(FileChanges, AFileCreatedBetweenTheQueriesAndTheResetIsReportedLater) {
    FileChangesMonitor monitor(services);
    monitor.watch(dir.str(), "*.*", true, true);
    dir.write("first");
    EXPECT_EQ(monitor.collectNewFiles(), Files{at("first")});
    dir.write("late");
    EXPECT_EQ(monitor.collectChangedFiles(), Files{});
    monitor.resetFileLists();
    EXPECT_EQ(monitor.collectNewFiles(), Files{at("late")});
}

TEST_F(FileChanges, ListingErrorsLeaveTheSnapshotAsItWas) {
    FileChangesMonitor monitor(services);
    EXPECT_THROW(monitor.watch(at("missing"), "*.*", true, true), std::runtime_error);
    EXPECT_EQ(harness.threads.running(), 0u);

    dir.write("kept");
    monitor.watch(dir.str(), "*.*", true, true);
    touch(at("kept"), 7);
    monitor.resetFileLists();

    // The folder goes away and comes back with its old file and a new one.
    const std::string aside = dir.str() + ".aside";
    fs::rename(dir.path(), aside);
    EXPECT_THROW(monitor.collectNewFiles(), std::runtime_error);
    EXPECT_THROW(monitor.resetFileLists(), std::runtime_error);
    fs::rename(aside, dir.path());
    dir.write("arrived");
    auto back = handOver(monitor);
    EXPECT_EQ(back.added, Files{at("arrived")});
    EXPECT_TRUE(back.changed.empty());
}

TEST_F(FileChanges, AHandOverReadsTheTimesOfTheFilesItsEventsNamed) {
    // The real notification: only new files and files named by events have their times read.
    dir.write("a.txt");
    dir.write("b.txt");
    FileChangesMonitor monitor(harness.services);
    std::map<std::string, int> added, changed;
    monitor.setOnChange([&](FolderMonitor&) {
        const HandOver result = handOver(monitor);
        for (const auto& file : result.added)
            ++added[file];
        for (const auto& file : result.changed)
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

// A hand-over whose events named what changed reads those entries only, however large the folder: new,
// deleted, re-created and changed files come out as from a listing, and the snapshot stays consistent
// through removals from its middle.
TEST_F(FileChanges, AHandOverReadsOnlyTheEntriesItsEventsNamed) {
    for (int i = 0; i < 300; ++i)
        dir.write("old" + std::to_string(i) + ".txt");
    CountingDirectory directory(*harness.directory);
    const EngineServices counted{harness.ui, *harness.notifications, directory, harness.threads};
    FileChangesMonitor monitor(counted);
    std::vector<HandOver> handOvers;
    monitor.setOnChange([&](FolderMonitor&) { handOvers.push_back(handOver(monitor)); });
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
}

TEST_F(FileChanges, AnEmptyFolderGivesEmptyLists) {
    FileChangesMonitor monitor(services);
    monitor.watch(dir.str(), "*.*", true, true);
    monitor.setName("caption");
    EXPECT_EQ(monitor.name(), "caption");
    EXPECT_TRUE(monitor.watchingNewFiles());
    auto result = handOver(monitor);
    EXPECT_TRUE(result.added.empty());
    EXPECT_TRUE(result.changed.empty());
}

} // namespace
} // namespace quorandel
