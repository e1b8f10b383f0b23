#include "engine/UnitFileChanges.h"
#include "engine/UnitFolderMonitor.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TempDir.h"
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

class FolderMonitor : public ::testing::Test {
protected:
    testing::EngineHarness harness;
    testing::TempDir dir;
};

// What the registry does on each hand-over, recording how often each file was reported.
struct Recorder {
    std::map<std::string, int> reported;
    int handOvers = 0;
    std::vector<std::string> errors;

    void attach(TFileChangesMonitor& monitor) {
        monitor.setOnChange([this](TFolderMonitor& sender) {
            auto& changes = static_cast<TFileChangesMonitor&>(sender);
            ++handOvers;
            for (const auto& file : changes.GetNewFiles())
                ++reported[file];
            changes.resetAllFileLists();
        });
        monitor.setOnError(
            [this](TFolderMonitor&, const std::string& message) { errors.push_back(message); });
    }
    bool has(const std::string& file) const { return reported.count(file) != 0; }
};

TEST_F(FolderMonitor, ChangesInTheFolderAreHandedOverWithTheMonitorAsSender) {
    TFolderMonitor monitor(harness.services);
    TFolderMonitor* sender = nullptr;
    std::thread::id callbackThread;
    monitor.setOnChange([&](TFolderMonitor& from) {
        sender = &from;
        callbackThread = std::this_thread::get_id();
    });
    monitor.MonitorFolder(dir.str());
    EXPECT_EQ(monitor.folder(), dir.str() + "/");
    ASSERT_TRUE(testing::waitFor([&] { return harness.ui.requested == 0; })); // armed without hand-over
    // The watch is armed before MonitorFolder returns.
    dir.write("a.txt", "x");
    ASSERT_TRUE(harness.pumpUntil([&] { return sender != nullptr; }));
    EXPECT_EQ(sender, &monitor);
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
}

TEST_F(FolderMonitor, AFileCreatedRightAfterTheStartIsReported) {
    // Repeated, since the window between the first listing and the thread's start is short.
    for (int round = 0; round < 20; ++round) {
        const std::string folder = dir.str() + "/r" + std::to_string(round);
        fs::create_directory(folder);
        TFileChangesMonitor monitor(harness.services);
        Recorder recorder;
        recorder.attach(monitor);
        monitor.MonitorFolder(folder, "*", false, true);
        std::ofstream(folder + "/new") << "x";
        ASSERT_TRUE(harness.pumpUntil([&] { return recorder.has(folder + "/new"); })) << round;
    }
}

TEST_F(FolderMonitor, AFolderCreatedLaterIsWatchedOnceItExists) {
    const std::string later = dir.str() + "/later";
    TFileChangesMonitor monitor(harness.services);
    Recorder recorder;
    recorder.attach(monitor);
    // The plain monitor starts on a folder that does not exist yet; the snapshot is empty.
    monitor.TFolderMonitor::MonitorFolder(later);
    ASSERT_TRUE(harness.pumpUntil([&] { return !recorder.errors.empty(); }));
    EXPECT_EQ(recorder.errors[0], "The folder is not available: " + later + "/ (No such file or directory)");
    fs::create_directory(later);
    dir.write("later/early.txt");
    ASSERT_TRUE(harness.pumpUntil([&] { return recorder.has(later + "/early.txt"); }))
        << recorder.handOvers << " " << (recorder.errors.empty() ? "" : recorder.errors[0]);
    dir.write("later/next.txt");
    ASSERT_TRUE(harness.pumpUntil([&] { return recorder.has(later + "/next.txt"); }));
}

TEST_F(FolderMonitor, AFolderDeletedAndRecreatedIsWatchedAgainWithoutLosingFiles) {
    const std::string watched = dir.str() + "/w";
    fs::create_directory(watched);
    dir.write("w/before.txt");
    TFileChangesMonitor monitor(harness.services);
    Recorder recorder;
    recorder.attach(monitor);
    monitor.MonitorFolder(watched, "*.*", false, true);

    fs::remove_all(watched);
    ASSERT_TRUE(harness.pumpUntil([&] { return !recorder.errors.empty(); }));
    fs::create_directory(watched);
    dir.write("w/before.txt");
    dir.write("w/meanwhile.txt");
    ASSERT_TRUE(harness.pumpUntil([&] { return recorder.has(watched + "/meanwhile.txt"); }));
    dir.write("w/after.txt");
    ASSERT_TRUE(harness.pumpUntil([&] { return recorder.has(watched + "/after.txt"); }));
    EXPECT_FALSE(recorder.has(watched + "/before.txt"));
    EXPECT_EQ(recorder.errors.size(), 1u);
}

TEST_F(FolderMonitor, CancelStopsTheThreadAndNoCallbackFollows) {
    int calls = 0;
    {
        TFolderMonitor monitor(harness.services);
        monitor.setOnChange([&](TFolderMonitor&) { ++calls; });
        monitor.MonitorFolder(dir.str());
        monitor.Cancel();
        monitor.Cancel();
    }
    EXPECT_TRUE(testing::waitFor([] { return NotifierThreads::instance().running() == 0; }));

    // A hand-over already asked for when the monitor is cancelled and destroyed never reaches it.
    auto monitor = std::make_unique<TFolderMonitor>(harness.services);
    monitor->setOnChange([&](TFolderMonitor&) { ++calls; });
    monitor->MonitorFolder(dir.str());
    ASSERT_TRUE(testing::waitFor([&] {
        dir.write("poke");
        return harness.ui.requested > 0;
    }));
    monitor->Cancel();
    monitor.reset();
    EXPECT_TRUE(harness.allThreadsEnded());
    EXPECT_EQ(calls, 0);
}

TEST_F(FolderMonitor, ABurstGivesFewHandOversThatReportEveryFileOnce) {
    TFileChangesMonitor monitor(harness.services);
    Recorder recorder;
    recorder.attach(monitor);
    monitor.MonitorFolder(dir.str(), "*.dat", false, true);

    constexpr int kFiles = 200;
    for (int i = 0; i < kFiles; ++i)
        dir.write("f" + std::to_string(i) + ".dat", "payload");
    ASSERT_TRUE(harness.pumpUntil([&] { return recorder.reported.size() == kFiles; }));
    for (const auto& [file, count] : recorder.reported)
        EXPECT_EQ(count, 1) << file;
    EXPECT_LE(recorder.handOvers, 5);
}

TEST_F(FolderMonitor, NoFileIsLostWhileAWriterKeepsCreatingDuringSlowCallbacks) {
    TFileChangesMonitor monitor(harness.services);
    Recorder recorder;
    recorder.attach(monitor);
    monitor.MonitorFolder(dir.str(), "*.dat", true, true);
    monitor.setOnChange([&recorder](TFolderMonitor& sender) {
        auto& changes = static_cast<TFileChangesMonitor&>(sender);
        const auto added = changes.GetNewFiles();
        std::this_thread::sleep_for(20ms); // files keep arriving between the queries and the reset
        changes.GetChangedFiles();
        changes.resetAllFileLists();
        for (const auto& file : added)
            ++recorder.reported[file];
    });

    constexpr int kFiles = 300;
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (int i = 0; i < kFiles; ++i) {
            dir.write("w" + std::to_string(i) + ".dat");
            std::this_thread::sleep_for(1ms);
        }
        writing = false;
    });
    const bool all = harness.pumpUntil([&] { return !writing && recorder.reported.size() == kFiles; });
    writer.join();
    ASSERT_TRUE(all) << recorder.reported.size() << " of " << kFiles;
    for (const auto& [file, count] : recorder.reported)
        EXPECT_EQ(count, 1) << file;
}

TEST_F(FolderMonitor, FailingHandOversAreReportedOnceAndRetried) {
    TFileChangesMonitor monitor(harness.services);
    Recorder recorder;
    recorder.attach(monitor);
    monitor.MonitorFolder(dir.str(), "*.*", false, true);

    bool failing = true;
    int failures = 0;
    monitor.setOnChange([&](TFolderMonitor& sender) {
        if (failing) {
            ++failures;
            throw std::runtime_error("boom");
        }
        auto& changes = static_cast<TFileChangesMonitor&>(sender);
        for (const auto& file : changes.GetNewFiles())
            ++recorder.reported[file];
        changes.resetAllFileLists();
    });
    dir.write("one");
    // Retried without any further change, reported once.
    ASSERT_TRUE(harness.pumpUntil([&] { return failures >= 3; }));
    EXPECT_EQ(recorder.errors, std::vector<std::string>{"boom"});

    failing = false;
    ASSERT_TRUE(harness.pumpUntil([&] { return recorder.has(dir.str() + "/one"); }));
    failing = true;
    dir.write("two");
    ASSERT_TRUE(harness.pumpUntil([&] { return recorder.errors.size() == 2; }));
}

TEST_F(FolderMonitor, MonitorsCreatedAndDestroyedInALoopLeaveNoThreadBehind) {
    for (int i = 0; i < 50; ++i) {
        TFileChangesMonitor monitor(harness.services);
        monitor.setOnChange([](TFolderMonitor&) {});
        monitor.MonitorFolder(dir.str(), "*.*", true, true);
        if (i % 2 == 0)
            monitor.Cancel();
        dir.write("churn" + std::to_string(i % 5));
        harness.ui.pumped.pump();
    }
    EXPECT_TRUE(harness.allThreadsEnded());
}

} // namespace
} // namespace quorandel
