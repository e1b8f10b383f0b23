// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderMonitor.h"

#include "engine/FileChangesMonitor.h"
#include "platform/PathRules.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnderWine.h"
#include "tests/support/WaitFor.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorandel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test gets a fresh harness and its own temporary folder. The harness supplies the services
// every monitor is built from, and pumpUntil runs its UI queue.
class FolderMonitorTest : public ::testing::Test {
protected:
    testing::EngineHarness harness;
    testing::TempDir dir;
};

// What the registry does on each hand-over, recording how often each file was reported.
struct Recorder {
    // Keyed by full path; a count above one means a file was reported more than once.
    std::map<std::string, int> reported;
    int handOvers = 0;
    std::vector<std::string> errors;

    // The change callback resets the file lists after reading the new files, and the tests below
    // rely on this to see each file reported once. Errors are kept in the order they arrive.
    void attach(FileChangesMonitor& monitor) {
        monitor.setOnChange([this](FolderMonitor& sender) {
            // The sender is the monitor passed to attach, which is a FileChangesMonitor, so the
            // downcast holds.
            auto& changes = static_cast<FileChangesMonitor&>(sender);
            ++handOvers;
            for (const auto& file : changes.collectNewFiles())
                ++reported[file];
            changes.resetFileLists();
        });
        monitor.setOnError([this](FolderMonitor&, const std::string& message) { errors.push_back(message); });
    }
    bool has(const std::string& file) const { return reported.count(file) != 0; }
};

TEST_F(FolderMonitorTest, ChangesInTheFolderAreHandedOverWithTheMonitorAsSender) {
    FolderMonitor monitor(harness.services);
    FolderMonitor* sender = nullptr;
    std::thread::id callbackThread;
    monitor.setOnChange([&](FolderMonitor& from) {
        sender = &from;
        callbackThread = std::this_thread::get_id();
    });
    monitor.watch(dir.str());
    EXPECT_EQ(monitor.folder(), platform::withTrailingSeparator(dir.str()));
    ASSERT_TRUE(testing::waitFor([&] { return harness.ui.requested == 0; })); // armed without hand-over
    // The watch is armed before watch returns.
    dir.write("a.txt", "x");
    // pumpUntil runs the queued hand-over on this thread, which is why the callback's thread must
    // equal the test's own.
    ASSERT_TRUE(harness.pumpUntil([&] { return sender != nullptr; }));
    EXPECT_EQ(sender, &monitor);
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
}

TEST_F(FolderMonitorTest, AFileCreatedRightAfterTheStartIsReported) {
    // Repeated, since the window between the first listing and the thread's start is short.
    for (int round = 0; round < 20; ++round) {
        // Each round uses a fresh subfolder, r0 to r19, so a file from an earlier round cannot
        // satisfy the check.
        const std::string folder = dir.at("r") + std::to_string(round);
        fs::create_directory(folder);
        // The monitor is constructed inside the loop, so each round's monitor is destroyed before
        // the next round starts.
        FileChangesMonitor monitor(harness.services);
        Recorder recorder;
        recorder.attach(monitor);
        monitor.watch(folder, "*", false, true);
        // The file is written right after watch returns, with no wait, so it lands in the short
        // window the comment above describes.
        std::ofstream(testing::joinPath(folder, "new")) << "x";
        ASSERT_TRUE(harness.pumpUntil([&] { return recorder.has(testing::joinPath(folder, "new")); }))
            << round;
    }
}

// Watching a folder that does not yet exist reports one error and keeps trying, so the folder is
// picked up once it is created.
TEST_F(FolderMonitorTest, AFolderCreatedLaterIsWatchedOnceItExists) {
    const std::string later = dir.at("later");
    FolderMonitor monitor(harness.services);
    std::atomic<int> handOvers{0};
    std::vector<std::string> errors;
    monitor.setOnChange([&](FolderMonitor&) { ++handOvers; });
    monitor.setOnError([&](FolderMonitor&, const std::string& message) { errors.push_back(message); });
    monitor.watch(later);
    ASSERT_TRUE(harness.pumpUntil([&] { return !errors.empty(); }));
    // In the system's own words ("No such file or directory" on Linux).
    const auto missing = harness.notifications->create()->arm(platform::withTrailingSeparator(later));
    ASSERT_FALSE(missing);
    EXPECT_EQ(errors[0], "The folder is not available: " + platform::withTrailingSeparator(later) + " (" +
                             missing.error().message() + ")");
    fs::create_directory(later);
    // This file is written straight after the folder appears, possibly before the watch is armed;
    // the first hand-over after arming must cover it.
    dir.write("later/early.txt");
    // Armed at last: one hand-over for whatever arrived meanwhile, then one per change.
    ASSERT_TRUE(harness.pumpUntil([&] { return handOvers > 0; }));
    const int armed = handOvers;
    dir.write("later/next.txt");
    ASSERT_TRUE(harness.pumpUntil([&] { return handOvers > armed; }));
    // The retries made while the folder was missing added no further error.
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(FolderMonitorTest, AFolderThatGoesAwayAndComesBackIsWatchedAgainWithoutLosingFiles) {
    if (testing::underWine())
        GTEST_SKIP() << "Wine never completes a change read on a folder that was deleted";
    const std::string watched = dir.at("w");
    fs::create_directory(watched);
    dir.write("w/before.txt");
    FileChangesMonitor monitor(harness.services);
    Recorder recorder;
    recorder.attach(monitor);
    // before.txt already exists when watching starts, so it belongs to the first snapshot.
    monitor.watch(watched, "*.*", false, true);

    // Moved away as a whole, as an unmounted disk goes: its files were never deleted one by one (a
    // hand-over that sees them deleted while the folder still stands takes them out of the snapshot).
    fs::rename(watched, watched + ".away");
    ASSERT_TRUE(harness.pumpUntil([&] { return !recorder.errors.empty(); }));
    // The folder is renamed back at once. meanwhile.txt must be reported even though it may arrive
    // before the watch is armed again.
    fs::rename(watched + ".away", watched);
    dir.write("w/meanwhile.txt");
    ASSERT_TRUE(harness.pumpUntil([&] { return recorder.has(testing::joinPath(watched, "meanwhile.txt")); }));
    dir.write("w/after.txt");
    ASSERT_TRUE(harness.pumpUntil([&] { return recorder.has(testing::joinPath(watched, "after.txt")); }));
    // before.txt came back with its folder and was kept in the snapshot, so it is not new.
    EXPECT_FALSE(recorder.has(testing::joinPath(watched, "before.txt")));
    // The folder's absence, however long, gives exactly one error.
    EXPECT_EQ(recorder.errors.size(), 1u);
}

// The first block checks that calling cancel twice is accepted and that destruction leaves no
// thread running.
TEST_F(FolderMonitorTest, CancelStopsTheThreadAndNoCallbackFollows) {
    int calls = 0;
    {
        FolderMonitor monitor(harness.services);
        monitor.setOnChange([&](FolderMonitor&) { ++calls; });
        monitor.watch(dir.str());
        monitor.cancel();
        monitor.cancel();
    }
    EXPECT_TRUE(testing::waitFor([&] { return harness.threads.running() == 0; }));

    // A hand-over already asked for when the monitor is cancelled and destroyed never reaches it.
    auto monitor = std::make_unique<FolderMonitor>(harness.services);
    monitor->setOnChange([&](FolderMonitor&) { ++calls; });
    monitor->watch(dir.str());
    // Writes a file on every poll until a hand-over has been asked of the UI queue. The queue is
    // never pumped here.
    ASSERT_TRUE(testing::waitFor([&] {
        dir.write("poke");
        return harness.ui.requested > 0;
    }));
    // The monitor is cancelled and destroyed with that request still pending, and the callback
    // must still never run.
    monitor->cancel();
    monitor.reset();
    EXPECT_TRUE(harness.allThreadsEnded());
    EXPECT_EQ(calls, 0);
}

// 200 matching files written back to back must each be reported exactly once, grouped into at most
// five hand-overs.
TEST_F(FolderMonitorTest, ABurstGivesFewHandOversThatReportEveryFileOnce) {
    FileChangesMonitor monitor(harness.services);
    Recorder recorder;
    recorder.attach(monitor);
    monitor.watch(dir.str(), "*.dat", false, true);

    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i)
        dir.write("f" + std::to_string(i) + ".dat", "payload");
    // reported.size() counts distinct paths; the loop below checks that none was counted twice.
    ASSERT_TRUE(harness.pumpUntil([&] { return recorder.reported.size() == kFiles; }));
    for (const auto& [file, count] : recorder.reported)
        EXPECT_EQ(count, 1) << file;
    EXPECT_LE(recorder.handOvers, 5);
}

TEST_F(FolderMonitorTest, NoFileIsLostWhileAWriterKeepsCreatingDuringSlowCallbacks) {
    FileChangesMonitor monitor(harness.services);
    Recorder recorder;
    recorder.attach(monitor);
    // The third argument is set here, and the callback below also queries the changed files.
    monitor.watch(dir.str(), "*.dat", true, true);
    // This replaces the Recorder's change callback but keeps its error callback. The sleep widens
    // the gap between reading the new files and resetting the lists, and files written during that
    // gap must not be lost.
    monitor.setOnChange([&recorder](FolderMonitor& sender) {
        auto& changes = static_cast<FileChangesMonitor&>(sender);
        const auto added = changes.collectNewFiles();
        std::this_thread::sleep_for(20ms); // files keep arriving between the queries and the reset
        changes.collectChangedFiles();
        changes.resetFileLists();
        for (const auto& file : added)
            ++recorder.reported[file];
    });

    constexpr int kFiles = 300;
    std::atomic<bool> writing{true};
    // Writes 300 files 1ms apart, so the writing overlaps many slow callbacks.
    std::thread writer([&] {
        for (int i = 0; i < kFiles; ++i) {
            dir.write("w" + std::to_string(i) + ".dat");
            std::this_thread::sleep_for(1ms);
        }
        writing = false;
    });
    // The result is kept and asserted only after join. A failing ASSERT therefore cannot leave a
    // joinable std::thread behind, whose destruction would call std::terminate.
    const bool all = harness.pumpUntil([&] { return !writing && recorder.reported.size() == kFiles; });
    writer.join();
    ASSERT_TRUE(all) << recorder.reported.size() << " of " << kFiles;
    for (const auto& [file, count] : recorder.reported)
        EXPECT_EQ(count, 1) << file;
}

// When the loop retries is a table in NotifierLoopTest; here the monitor keeps its snapshot across failures.
TEST_F(FolderMonitorTest, AFailingHandOverKeepsTheSnapshotAndTheNextChangeReportsEveryFile) {
    FileChangesMonitor monitor(harness.services);
    Recorder recorder;
    recorder.attach(monitor);
    monitor.watch(dir.str(), "*.*", false, true);

    // Plain variables are enough here, because the callback runs on this thread while pumpUntil
    // pumps.
    bool failing = true;
    int failures = 0;
    monitor.setOnChange([&](FolderMonitor& sender) {
        if (failing) {
            ++failures;
            throw std::runtime_error("boom");
        }
        auto& changes = static_cast<FileChangesMonitor&>(sender);
        for (const auto& file : changes.collectNewFiles())
            ++recorder.reported[file];
        changes.resetFileLists();
    });
    dir.write("one");
    ASSERT_TRUE(harness.pumpUntil([&] { return failures >= 1; }));
    // The write may wake it more than once; the error is reported once all the same.
    EXPECT_EQ(recorder.errors, std::vector<std::string>{"boom"});

    failing = false;
    dir.write("two");
    // The failed hand-over renewed nothing: the next one still finds the first file.
    ASSERT_TRUE(
        harness.pumpUntil([&] { return recorder.has(dir.at("one")) && recorder.has(dir.at("two")); }));
    // A successful hand-over came in between, so a new failure is reported again, making two
    // errors in all.
    failing = true;
    dir.write("three");
    ASSERT_TRUE(harness.pumpUntil([&] { return recorder.errors.size() == 2; }));
}

// Real inotify notifications that count how often the names of changes were taken.
class CountingNotification final : public platform::ChangeNotification {
public:
    CountingNotification(std::unique_ptr<platform::ChangeNotification> real, std::atomic<int>& takes)
        : real_(std::move(real)), takes_(takes) {}
    platform::Result<void> arm(const std::string& folder) override { return real_->arm(folder); }
    void disarm() override { real_->disarm(); }
    platform::ChangeWait wait(std::optional<std::chrono::milliseconds> timeout) override {
        return real_->wait(timeout);
    }
    // The only member that does more than forward: each call bumps the shared counter before
    // delegating.
    std::optional<std::vector<std::string>> takeChangedNames() override {
        ++takes_;
        return real_->takeChangedNames();
    }
    void forgetChangedNames() override { real_->forgetChangedNames(); }
    void stop() override { real_->stop(); }
    bool stopRequested() const override { return real_->stopRequested(); }

private:
    std::unique_ptr<platform::ChangeNotification> real_;
    // This refers to the factory's counter, so the factory must outlive every notification it
    // created.
    std::atomic<int>& takes_;
};

// Wraps the platform's own factory, so every notification it creates shares the one counter,
// takes.
class CountingNotifications final : public platform::ChangeNotificationFactory {
public:
    std::unique_ptr<platform::ChangeNotification> create() override {
        return std::make_unique<CountingNotification>(real_->create(), takes);
    }
    std::atomic<int> takes{0};

private:
    std::unique_ptr<platform::ChangeNotificationFactory> real_ = platform::makeChangeNotificationFactory();
};

// The names are what a hand-over reads, so they are taken at every one, also one that lists nothing (a
// dispatch holding it back): they never pile up in the notification.
TEST_F(FolderMonitorTest, ChangedNamesAreTakenAtEveryHandOver) {
    for (const bool changedFilesToo : {false, true}) {
        testing::TempDir folder;
        CountingNotifications counting;
        // The services use the counting factory in place of the harness's own; the UI thread,
        // directory and threads are borrowed from the harness.
        const EngineServices services{harness.ui, counting, *harness.directory, harness.threads};
        FileChangesMonitor monitor(services);
        int handOvers = 0;
        monitor.setOnChange([&](FolderMonitor&) { ++handOvers; });
        monitor.watch(folder.str(), "*", changedFilesToo, true);
        // Takes made while starting are set aside, so only those around the five writes are
        // compared.
        const int atStart = counting.takes;
        for (int i = 0; i < 5; ++i) {
            folder.write("c" + std::to_string(i));
            // Each write's hand-over is awaited before the next write, so the writes do not merge
            // into one hand-over.
            ASSERT_TRUE(harness.pumpUntil([&] { return handOvers > i; }));
        }
        // There must be at least one take per hand-over, for both settings of the third argument.
        EXPECT_GE(counting.takes - atStart, handOvers) << changedFilesToo;
        monitor.cancel();
    }
}

// Half the monitors are cancelled before destruction and half are only destroyed. A write and a
// single pump come in between, so teardown happens while changes may be in flight.
TEST_F(FolderMonitorTest, MonitorsCreatedAndDestroyedInALoopLeaveNoThreadBehind) {
    for (int i = 0; i < 50; ++i) {
        FileChangesMonitor monitor(harness.services);
        monitor.setOnChange([](FolderMonitor&) {});
        monitor.watch(dir.str(), "*.*", true, true);
        if (i % 2 == 0)
            monitor.cancel();
        dir.write("churn" + std::to_string(i % 5));
        harness.ui.pumped.pump();
    }
    EXPECT_TRUE(harness.allThreadsEnded());
}

} // namespace
} // namespace quorandel
