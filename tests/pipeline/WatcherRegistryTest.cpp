// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/WatcherRegistry.h"

#include "engine/FileChangesMonitor.h"
#include "pipeline/ChangeQueue.h"
#include "pipeline/FormatCommand.h"
#include "platform/PathRules.h"
#include "tests/pipeline/PipelineFixture.h"
#include "tests/support/UnderWine.h"
#include "tests/support/Unprivileged.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace quorandel::testing {
namespace {

class WatcherRegistryTest : public PipelineFixture {
protected:
    // The registry is made on first use, so a test may assign registry_ with other Services before
    // its first call. The default report callback records each reporting monitor's name in
    // reports.
    WatcherRegistry& registry() {
        if (!registry_)
            registry_ = std::make_unique<WatcherRegistry>(WatcherRegistry::Services{
                engine, timers, logSink(), [this](FileChangesMonitor& m) { reports.push_back(m.name()); }});
        return *registry_;
    }
    // Calls registry() first so that the registry, and with it the retry timer at index 0, exists.
    FakeTimer& retryTimer() {
        registry();
        return *timers.created.at(0);
    }
    // A missing caption is reported with the caption as context, and the test fails there.
    const WatcherRow& row(const std::string& caption) {
        const auto& rows = registry().rows();
        const auto it =
            std::find_if(rows.begin(), rows.end(), [&](const WatcherRow& r) { return r.caption == caption; });
        EXPECT_NE(it, rows.end()) << caption;
        return *it;
    }
    // Counts log lines that equal the whole given text, not lines that contain it.
    size_t logged(const std::string& line) const {
        return static_cast<size_t>(std::count(log.begin(), log.end(), line));
    }

    std::vector<std::string> reports;
    std::unique_ptr<WatcherRegistry> registry_;
};

// With no definitions, init returns true, runs the delay callback and leaves the retry timer off.
// A load then shows only the add row.
TEST_F(WatcherRegistryTest, WithoutDefinitionsNothingRunsAndTheWindowIsToBeShown) {
    bool delayApplied = false;
    EXPECT_TRUE(registry().init(30000, [&] { delayApplied = true; }));
    EXPECT_TRUE(delayApplied);
    EXPECT_FALSE(retryTimer().enabled());
    registry().loadWatchers(false);
    ASSERT_EQ(registry().rows().size(), 1u);
    EXPECT_EQ(registry().rows().back().caption, "[ Add new Watcher ]");
}

TEST_F(WatcherRegistryTest, EachRowTellsWhyItsMonitorIsNotRunning) {
    const auto in = folder("in");
    // Mask ".txt" is expected back as filter "*.txt", and this row reports both new and changed
    // files.
    writeDefinition("running", in, ".txt", 2, 0, "cmd %s");
    writeDefinition("off", in, "*", 0, 0, "cmd", false);
    writeDefinition("gone", dir.at("missing"), "*", 0, 0, "cmd");
    writeDefinition("relative", "some/folder", "*", 0, 0, "cmd");
    writeDefinition("blank", "  ", "*", 0, 0, "cmd");
    writeDefinition("no-command", in, "*", 0, 0, "");
    // A disabled definition with an empty folder and command is not an error: it expects LE_NONE.
    writeDefinition("off-and-empty", "", "*", 0, 0, "", false);
    writeDefinition("bad-mask", in, "a|b", 1, 0, "cmd", true);
    registry().loadWatchers(false);

    // rowDisabled and enabled differ: "gone" is enabled in its file, but a missing folder clears
    // enabled in the row as well.
    struct Expected {
        std::string caption;
        LoadError error;
        bool enabled;
        bool rowDisabled;
    };
    for (const Expected& e : std::vector<Expected>{{"running", LoadError::LE_NONE, true, false},
                                                   {"off", LoadError::LE_NONE, false, true},
                                                   {"gone", LoadError::LE_PATH, false, true},
                                                   {"relative", LoadError::LE_DRIVE, true, false},
                                                   {"blank", LoadError::LE_OTHER, true, false},
                                                   {"no-command", LoadError::LE_OTHER, true, false},
                                                   {"off-and-empty", LoadError::LE_NONE, false, true},
                                                   {"bad-mask", LoadError::LE_OTHER, true, false}}) {
        const WatcherRow& r = row(e.caption);
        EXPECT_EQ(r.loadErr, e.error) << e.caption;
        EXPECT_EQ(r.enabled, e.enabled) << e.caption;
        EXPECT_EQ(r.rowDisabled, e.rowDisabled) << e.caption;
        // Every definition, whether running, disabled or failed, logs its start line exactly once.
        EXPECT_EQ(logged("Starting Monitor: " + e.caption), 1u);
    }
    EXPECT_EQ(row("running").filter, "*.txt");
    EXPECT_TRUE(row("running").newFiles && row("running").changedFiles);
    // A row's config is the path of the definition file it was loaded from.
    EXPECT_EQ(row("running").config, captionToFilename("running"));
    EXPECT_EQ(row("bad-mask").loadError, "Invalid characters in search pattern");
    EXPECT_EQ(logged("loadMonitor: bad-mask (" + in + "): Invalid characters in search pattern"), 1u);
    // A definition that names no folder or no command says so, and is not retried: only an edit helps.
    const std::string noFolder = "Not started: txtFolder missing or empty in " + captionToFilename("blank");
    const std::string noCommand =
        "Not started: txtCommand missing or empty in " + captionToFilename("no-command");
    EXPECT_EQ(row("blank").loadError, noFolder);
    EXPECT_EQ(row("no-command").loadError, noCommand);
    EXPECT_EQ(logged("loadMonitor: " + noFolder), 1u);
    EXPECT_EQ(logged("loadMonitor: " + noCommand), 1u);
    EXPECT_EQ(registry().rows().back().caption, "[ Add new Watcher ]");
    ASSERT_EQ(registry().runningMonitors().size(), 1u);
    EXPECT_EQ(registry().runningMonitors()[0]->name(), "running");
    // Every watcher that failed for its folder or its start is retried; a definition lacking a key waits
    // for its file to be edited.
    auto retried = registry().retryList();
    // Sorted because the order of the retry list is not fixed. Disabled definitions and those
    // missing a key are absent from it.
    std::sort(retried.begin(), retried.end());
    EXPECT_EQ(retried, (std::vector<std::string>{captionToFilename("bad-mask"), captionToFilename("gone"),
                                                 captionToFilename("relative")}));
}

// A definition this user cannot read says so, instead of the blanks a load of it gives.
TEST_F(WatcherRegistryTest, AnUnreadableDefinitionSaysWhy) {
#ifdef _WIN32
    GTEST_SKIP() << "a file is made unreadable or read-only here through POSIX permission bits, which "
                    "Windows does not have";
#endif
    namespace fs = std::filesystem;
    // The data folder is opened to everyone so that the unprivileged run can reach it. The
    // definition is then left with owner write only, so reading it fails.
    fs::permissions(dir.path(), fs::perms::all);
    writeDefinition("secret", folder("in"), "*", 0, 0, "cmd %s");
    fs::permissions(captionToFilename("secret"), fs::perms::owner_write);
    // The checks run under runUnprivileged, and their results come back packed into one string:
    // the enum's integer value, the message and the count of its log line.
    const std::string outcome = runUnprivileged([this] {
        registry().loadWatchers(false);
        const WatcherRow& r = row("secret");
        return std::to_string(static_cast<int>(r.loadErr)) + "|" + r.loadError + "|" +
               std::to_string(logged("loadMonitor: " + r.loadError));
    });
    EXPECT_EQ(outcome, "3|Unable to read " + captionToFilename("secret") + ": Permission denied|1");
}

TEST_F(WatcherRegistryTest, AFailedStartIsRetriedUntilItSucceeds) {
    const auto in = folder("in");
    writeDefinition("bad-mask", in, "a|b", 0, 0, "cmd");
    // Nothing starts, so init returns true. The failed start arms the retry timer at the given 500
    // ms.
    EXPECT_TRUE(registry().init(500, [] {}));
    EXPECT_EQ(retryTimer().interval(), 500);
    EXPECT_TRUE(retryTimer().enabled());
    EXPECT_TRUE(log.empty() || logged("Starting Monitor: bad-mask") == 0);
    ASSERT_TRUE(retryTimer().fire());
    // Two failure lines are expected: one from the load at init and one from this retry. The timer
    // stays on while the watcher still fails.
    EXPECT_EQ(logged("loadMonitor: bad-mask (" + in + "): Invalid characters in search pattern"), 2u);
    EXPECT_TRUE(retryTimer().enabled());
    // The file is rewritten with a valid mask. The next retry starts the watcher, empties the list
    // and switches the timer off.
    writeDefinition("bad-mask", in, "*.txt", 0, 0, "cmd");
    ASSERT_TRUE(retryTimer().fire());
    EXPECT_FALSE(retryTimer().enabled());
    EXPECT_TRUE(registry().retryList().empty());
    ASSERT_EQ(registry().runningMonitors().size(), 1u);
    EXPECT_EQ(logged("bad-mask: started on retry, watching " + in), 1u);
}

TEST_F(WatcherRegistryTest, ARetryTimeOfZeroNeverRetries) {
    const auto in = folder("in");
    writeDefinition("bad-mask", in, "a|b", 0, 0, "cmd");
    // A retry time of zero still lists the failed watcher, but the timer is never started. This
    // holds even when the elapsed handler is called directly, and starts counts timer starts.
    EXPECT_TRUE(registry().init(0, [] {}));
    EXPECT_EQ(registry().retryList().size(), 1u);
    EXPECT_FALSE(retryTimer().enabled());
    EXPECT_EQ(retryTimer().starts, 0);
    registry().onRetryTimeElapsed();
    EXPECT_FALSE(retryTimer().enabled());
    EXPECT_EQ(retryTimer().starts, 0);
}

// Stored files rely on the cut, so the watcher runs with it, but the log and its row say so.
TEST_F(WatcherRegistryTest, AValueCutAtLoadIsLoggedAndShownInTheRow) {
    const auto in = folder("in");
    // The command is 4 + 2100 + 3 = 2107 characters and is expected cut to 2047. The watcher still
    // loads with LE_NONE, and the notice goes to the row and to one log line.
    writeDefinition("long", in, "*", 0, 0, "cmd " + std::string(2100, 'x') + " %s");
    writeDefinition("short", in, "*", 0, 0, "cmd %s");
    registry().loadWatchers(false);
    EXPECT_EQ(row("long").command.size(), 2047u);
    EXPECT_EQ(row("long").loadNotice, "txtCommand was cut to 2047 characters");
    EXPECT_EQ(row("long").loadErr, LoadError::LE_NONE);
    EXPECT_EQ(row("short").loadNotice, "");
    EXPECT_EQ(logged("long: txtCommand was cut to 2047 characters"), 1u);
    EXPECT_EQ(registry().runningMonitors().size(), 2u);
}

TEST_F(WatcherRegistryTest, StartedMonitorsReportAndAReloadReplacesThem) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "cmd");
    // init returns false because a monitor is running. Touching a file makes that monitor report
    // through the callback once the UI is pumped.
    EXPECT_FALSE(registry().init(30000, [] {}));
    touch(testing::joinPath(in, "a"));
    ASSERT_TRUE(ui.pumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports.front(), "in-1");
    registry().loadWatchers(false);
    ASSERT_EQ(registry().runningMonitors().size(), 1u);
    EXPECT_NE(registry().findMonitor("in-1"), nullptr);
    // After stopAll, the running list is empty and a lookup by name finds nothing.
    registry().stopAll();
    EXPECT_TRUE(registry().runningMonitors().empty());
    EXPECT_EQ(registry().findMonitor("in-1"), nullptr);
}

TEST_F(WatcherRegistryTest, FilesThatArriveDuringAReloadAreStillReported) {
    const auto in = folder("in");
    const auto other = folder("other");
    writeDefinition("in-1", in, "*", 2, 0, "cmd");
    writeDefinition("other-1", other, "*", 0, 0, "cmd");
    std::vector<std::string> found;
    // The callback gathers new files, and changed files when the monitor watches attributes, then
    // resets the lists so that nothing is reported twice.
    registry_ = std::make_unique<WatcherRegistry>(
        WatcherRegistry::Services{engine, timers, logSink(), [&](FileChangesMonitor& m) {
                                      for (const auto& f : m.collectNewFiles())
                                          found.push_back("new " + f);
                                      if (m.watchingAttributes())
                                          for (const auto& f : m.collectChangedFiles())
                                              found.push_back("changed " + f);
                                      m.resetFileLists();
                                  }});
    // "old" exists before the first load, so it belongs to the snapshot of in-1 and counts only
    // once it changes.
    touch(testing::joinPath(in, "old"));
    registry().loadWatchers(true);
    // Nothing is pumped: the old monitors' hand-overs never run, and the reload replaces them.
    touch(testing::joinPath(in, "arrived"));
    // Pushing the modification time an hour ahead counts as a change to "old" without adding a
    // file.
    std::filesystem::last_write_time(testing::joinPath(in, "old"),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    registry().loadWatchers(false);
    // Waits for two reports at least, then sorts, because reports may arrive in either order.
    ASSERT_TRUE(ui.pumpUntil([&] { return found.size() >= 2; }));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"changed " + testing::joinPath(in, "old"),
                                               "new " + testing::joinPath(in, "arrived")}));
    // A watcher whose folder saw nothing hands over nothing.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Starting Monitor: other-1"), 1);
}

TEST_F(WatcherRegistryTest, DefinitionFilesAreFoundWithoutRegardToCase) {
    const auto in = folder("in");
    writeDefinition("a", in, "*", 0, 0, "cmd");
    // An upper-case suffix is matched too, and that row's caption keeps the whole file name.
    // "notes.ini" and a folder named "sub.qd.ini" give no row.
    std::ofstream(testing::joinPath(dataDir(), "X.QD.INI")) << "[FolderInfo]\ntxtFolder=" << in << "\n";
    std::ofstream(testing::joinPath(dataDir(), "notes.ini")) << "";
    std::filesystem::create_directories(testing::joinPath(dataDir(), "sub.qd.ini"));
    registry().loadWatchers(false);
    std::vector<std::string> captions;
    for (const auto& r : registry().rows())
        captions.push_back(r.caption);
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<std::string>{"X.QD.INI", "[ Add new Watcher ]", "a"}));
}

// "Upper.QD.INI" and "Upper.QD.INI.qd.ini" share a caption; each watcher runs only its own command.
TEST_F(WatcherRegistryTest, TheDispatchRunsTheDefinitionTheWatcherWasStartedWith) {
    const auto a = folder("a"), b = folder("b");
    // These two files share a caption, so the dispatch must use each monitor's own definition and
    // not a lookup by caption.
    std::ofstream(testing::joinPath(dataDir(), "Upper.QD.INI")) << definitionText(a, "*", 0, 0, "own %s");
    std::ofstream(testing::joinPath(dataDir(), "Upper.QD.INI.qd.ini"))
        << definitionText(b, "*", 0, 0, "foreign %s");
    // The callback uses queue, which is created right after registry_ and before any load, so no
    // monitor reports into a null queue.
    std::unique_ptr<ChangeQueue> queue;
    registry_ = std::make_unique<WatcherRegistry>(WatcherRegistry::Services{
        engine, timers, logSink(), [&](FileChangesMonitor& m) { queue->monitorChanged(m); }});
    queue = std::make_unique<ChangeQueue>(ChangeQueue::Services{
        .timers = timers,
        .runner = runner,
        .executor = executor,
        .appendLog = logSink(),
        .nolockWaitMs = [] { return 0LL; },
        .definitionFileOf = [&](const ChangeSource& m) { return registry_->definitionFileOf(m); },
        .definitionOf = [&](const ChangeSource& m) { return registry_->definitionOf(m); },
        .dataFolder = dataFolderPath(),
        .readDefinition = ChangeQueue::loadDefinitionFile});
    // A delay of 1000 ms keeps the touched files queued until dispatchPending runs them.
    queue->setDelay(1000);
    registry().loadWatchers(false);
    ASSERT_EQ(registry().runningMonitors().size(), 2u);
    // row returns the first row with the shared caption, and that row is expected to come from
    // "Upper.QD.INI".
    EXPECT_EQ(row("Upper.QD.INI").config, testing::joinPath(dataDir(), "Upper.QD.INI"));

    touch(testing::joinPath(a, "1"));
    ASSERT_TRUE(ui.pumpUntil([&] { return queue->queuedFiles().size() == 1; }));
    touch(testing::joinPath(b, "2"));
    ASSERT_TRUE(ui.pumpUntil([&] { return queue->queuedFiles().size() == 2; }));
    // Edited by hand after the start: the running watchers keep what they were started with.
    std::ofstream(testing::joinPath(dataDir(), "Upper.QD.INI")) << definitionText(a, "*", 0, 0, "rm -f %s");
    queue->dispatchPending();
    // The runner is expected to record "run " plus each command, with %s replaced by the formatted
    // path.
    EXPECT_EQ(runner.calls,
              (std::vector<std::string>{"run own " + formatCommand("%s", testing::joinPath(a, "1")),
                                        "run foreign " + formatCommand("%s", testing::joinPath(b, "2"))}));
}

// The folder appears after the start, or after a reload: the watcher starts at the next retry, without a
// reload, and its row and the log say so. The files already there are its snapshot.
TEST_F(WatcherRegistryTest, AMissingFolderStartsWhenItAppears) {
    if (testing::underWine())
        GTEST_SKIP()
            << "Wine keeps a watched folder that was deleted until its watch lets go, and never tells "
               "the watch";
    // dir.at gives a path that is not created, unlike folder, so the watcher starts with its
    // folder missing.
    const std::string in = dir.at("later");
    writeDefinition("later", in, "*", 0, 0, "cmd");
    // Counts the fifth Services callback. Each start on retry must raise it by exactly one.
    int rowsChanged = 0;
    registry_ = std::make_unique<WatcherRegistry>(WatcherRegistry::Services{
        engine, timers, logSink(), [this](FileChangesMonitor& m) { reports.push_back(m.name()); },
        [&] { ++rowsChanged; }});
    // The first pass loads through init. The second only reloads, after its running watcher's
    // folder is removed. The registry and its log persist, so "started on retry" is counted twice
    // by the second pass.
    for (const bool reload : {false, true}) {
        std::filesystem::remove_all(in);
        if (reload) {
            registry().loadWatchers(false);
        } else {
            EXPECT_TRUE(registry().init(500, [] {}));
            registry().loadWatchers(false);
        }
        EXPECT_EQ(row("later").loadErr, LoadError::LE_PATH);
        ASSERT_TRUE(retryTimer().enabled()) << reload;
        // A retry while the folder is still missing starts nothing and leaves the timer on.
        ASSERT_TRUE(retryTimer().fire());
        EXPECT_TRUE(registry().runningMonitors().empty());
        EXPECT_TRUE(retryTimer().enabled());
        std::filesystem::create_directories(in);
        // Created before the watcher starts, so it is part of the snapshot. The final check that
        // reports is empty relies on this.
        touch(testing::joinPath(in, "there-before"));
        const int changedBefore = rowsChanged;
        ASSERT_TRUE(retryTimer().fire());
        ASSERT_EQ(registry().runningMonitors().size(), 1u) << reload;
        EXPECT_FALSE(retryTimer().enabled());
        EXPECT_EQ(row("later").loadErr, LoadError::LE_NONE);
        EXPECT_TRUE(row("later").enabled);
        EXPECT_FALSE(row("later").rowDisabled);
        EXPECT_EQ(rowsChanged, changedBefore + 1);
        EXPECT_EQ(logged("later: started on retry, watching " + in), reload ? 2u : 1u);
    }
    EXPECT_TRUE(reports.empty());
}

// A hand-over that finds a running watcher's folder gone for a moment does not drop it: it comes back at
// the next retry with the snapshot it had, so what arrived meanwhile runs and what was there does not.
TEST_F(WatcherRegistryTest, AWatcherWhoseFolderIsBrieflyGoneAtAReloadComesBackWithItsSnapshot) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "cmd");
    std::vector<std::string> found;
    registry_ = std::make_unique<WatcherRegistry>(
        WatcherRegistry::Services{engine, timers, logSink(), [&](FileChangesMonitor& m) {
                                      for (const auto& f : m.collectNewFiles())
                                          found.push_back(f);
                                      m.resetFileLists();
                                  }});
    touch(testing::joinPath(in, "old"));
    // init returns false with in-1 running, and "old" is in its snapshot.
    EXPECT_FALSE(registry().init(500, [] {}));
    // While the folder is renamed away, a reload marks the row LE_PATH and stops the monitor.
    std::filesystem::rename(in, in + "-away");
    registry().loadWatchers(false);
    EXPECT_EQ(row("in-1").loadErr, LoadError::LE_PATH);
    EXPECT_TRUE(registry().runningMonitors().empty());
    std::filesystem::rename(in + "-away", in);
    // "arrived" appears after the reload, while no monitor watches. Only it, and not "old", is
    // expected once the retry restores the monitor.
    touch(testing::joinPath(in, "arrived"));
    ASSERT_TRUE(retryTimer().fire());
    ASSERT_EQ(registry().runningMonitors().size(), 1u);
    ASSERT_TRUE(ui.pumpUntil([&] { return !found.empty(); }));
    EXPECT_EQ(found, std::vector<std::string>{testing::joinPath(in, "arrived")});
}

// A running watcher whose definition cannot start for a while (a key blanked, the file caught half
// written) or whose file vanished keeps its snapshot: started again on the same folder, mask and events,
// it reports what arrived meanwhile and not what was there before. Restarted on another mask, switched
// off on purpose, or deleted through the list, it starts afresh.
TEST_F(WatcherRegistryTest, AWatcherWhoseDefinitionIsBrieflyBrokenComesBackWithItsSnapshot) {
    std::vector<std::string> found;
    registry_ = std::make_unique<WatcherRegistry>(
        WatcherRegistry::Services{engine, timers, logSink(), [&](FileChangesMonitor& m) {
                                      for (const auto& f : m.collectNewFiles())
                                          found.push_back(f);
                                      m.resetFileLists();
                                  }});
    const auto remove = [](const std::string& caption) {
        std::filesystem::remove(captionToFilename(caption));
    };
    const struct {
        std::string caption;
        // breakIt stops the watcher from starting at the next load. restore lets it start again.
        // reported tells whether only "arrived" is expected afterwards or nothing at all.
        std::function<void(const std::string&caption, const std::string&in)> breakIt, restore;
        bool reported;
    } cases[] = {
        {"blanked", [&](auto& c, auto& in) { writeDefinition(c, in, "*", 0, 0, ""); },
         [&](auto& c, auto& in) { writeDefinition(c, in, "*", 0, 0, "cmd %s"); }, true},
        {"half-written",
         [&](auto& c, auto& in) {
             const std::string text = definitionText(in, "*", 0, 0, "cmd %s");
             // The file is cut just before "[Action]", as if caught half written.
             std::ofstream(captionToFilename(c), std::ios::binary) << text.substr(0, text.find("[Action]"));
         },
         [&](auto& c, auto& in) { writeDefinition(c, in, "*", 0, 0, "cmd %s"); }, true},
        {"vanished", [&](auto& c, auto&) { remove(c); },
         [&](auto& c, auto& in) { writeDefinition(c, in, "*", 0, 0, "cmd %s"); }, true},
        {"other-mask", [&](auto& c, auto& in) { writeDefinition(c, in, "*", 0, 0, ""); },
         [&](auto& c, auto& in) { writeDefinition(c, in, "arr*", 0, 0, "cmd %s"); }, false},
        {"switched-off", [&](auto& c, auto& in) { writeDefinition(c, in, "*", 0, 0, "cmd %s", false); },
         [&](auto& c, auto& in) { writeDefinition(c, in, "*", 0, 0, "cmd %s"); }, false},
        {"deleted-in-list",
         [&](auto& c, auto&) {
             remove(c);
             // Forgetting the file through the registry drops its snapshot, so the restored
             // watcher starts afresh.
             registry().forget(captionToFilename(c));
         },
         [&](auto& c, auto& in) { writeDefinition(c, in, "*", 0, 0, "cmd %s"); }, false},
    };
    // Each case uses its own folder under the same registry. Earlier watchers keep running, but
    // their folders see nothing new, so found holds only this case's reports.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const auto in = folder(c.caption);
        touch(testing::joinPath(in, "old"));
        writeDefinition(c.caption, in, "*", 0, 0, "cmd %s");
        registry().loadWatchers(false);
        ASSERT_NE(registry().findMonitor(c.caption), nullptr);
        c.breakIt(c.caption, in);
        registry().loadWatchers(false);
        ASSERT_EQ(registry().findMonitor(c.caption), nullptr);
        touch(testing::joinPath(in, "arrived"));
        c.restore(c.caption, in);
        registry().loadWatchers(false);
        ASSERT_NE(registry().findMonitor(c.caption), nullptr);
        if (c.reported) {
            ASSERT_TRUE(ui.pumpUntil([&] { return !found.empty(); }));
            EXPECT_EQ(found, std::vector<std::string>{testing::joinPath(in, "arrived")});
        } else {
            // The condition is never true, so this pumps for the full 300 ms to give a wrong
            // report time to arrive.
            ui.pumpUntil([] { return false; }, std::chrono::milliseconds(300));
            EXPECT_TRUE(found.empty());
        }
        found.clear();
    }
}

// Definitions deleted by hand one after another keep no more than a bound of snapshots: the one gone
// longest is forgotten first.
TEST_F(WatcherRegistryTest, SnapshotsKeptForVanishedDefinitionsAreBounded) {
    // One definition more than the bound, so one snapshot must be evicted when all of them vanish.
    const std::size_t count = WatcherRegistry::kVanishedKept + 1;
    for (std::size_t i = 0; i < count; ++i)
        writeDefinition("w" + std::to_string(i), folder("w" + std::to_string(i)), "*", 0, 0, "cmd %s");
    registry().loadWatchers(true);
    ASSERT_EQ(registry().runningMonitors().size(), count);
    // w0 is removed and reloaded on its own before the rest, so it has been gone longest and is
    // the one expected to be dropped.
    std::filesystem::remove(captionToFilename("w0"));
    registry().loadWatchers(true);
    for (std::size_t i = 1; i < count; ++i)
        std::filesystem::remove(captionToFilename("w" + std::to_string(i)));
    registry().loadWatchers(true);
    const auto& kept = registry().kept();
    EXPECT_EQ(kept.size(), WatcherRegistry::kVanishedKept);
    EXPECT_TRUE(std::none_of(kept.begin(), kept.end(), [](const WatcherRegistry::Kept& entry) {
        return entry.file == captionToFilename("w0");
    }));
}

// A folder that fails when it is listed at the start is classed by the failure's code, not by another
// look at the disk (where, here, every folder is still there): the drive or share not there, the folder
// missing, or a failure of its own that the row and the log name. Each is tried again.
TEST_F(WatcherRegistryTest, AFailedStartIsClassedByItsCode) {
    // Wraps the real Directory. Listing a folder that has an entry in failures returns that error
    // code; every other call goes to the real one.
    struct FailingListing final : platform::Directory {
        platform::Directory& real;
        std::map<std::string, std::errc> failures; // folder with its trailing separator -> its listing's code
        explicit FailingListing(platform::Directory& d) : real(d) {}
        platform::Result<std::vector<platform::DirectoryEntry>>
        list(const std::string& folder, const std::function<bool(std::string_view)>& wanted, bool withTimes,
             const std::function<bool(std::string_view)>& timeWanted) override {
            // Keys carry a trailing separator, so a folder matches whether or not it is passed
            // with one.
            if (const auto it = failures.find(platform::withTrailingSeparator(folder)); it != failures.end())
                return std::make_error_code(it->second);
            return real.list(folder, wanted, withTimes, timeWanted);
        }
        platform::Result<std::string> finalPath(const std::string& path) override {
            return real.finalPath(path);
        }
        bool isDirectory(const std::string& path) override { return real.isDirectory(path); }
    } listing(*directory);
    const struct {
        std::string caption;
        std::errc code;
        LoadError mark;
        bool enabled;
    } cases[] = {{"gone", std::errc::no_such_file_or_directory, LoadError::LE_PATH, false},
                 {"file", std::errc::not_a_directory, LoadError::LE_PATH, false},
                 {"unplugged", std::errc::no_such_device, LoadError::LE_DRIVE, true},
                 {"closed", std::errc::permission_denied, LoadError::LE_OTHER, true},
                 {"broken", std::errc::io_error, LoadError::LE_OTHER, true}};
    std::vector<std::string> expectedRetries;
    for (const auto& c : cases) {
        listing.failures[platform::withTrailingSeparator(folder(c.caption))] = c.code;
        writeDefinition(c.caption, folder(c.caption), "*", 0, 0, "cmd %s");
        expectedRetries.push_back(captionToFilename(c.caption));
    }
    // A separate registry uses the failing listing with the fixture's real notifications. The
    // folders do exist, so only the returned code can class each failure.
    WatcherRegistry failing(WatcherRegistry::Services{EngineServices{ui, *notifications, listing, threads},
                                                      timers, logSink(), [](FileChangesMonitor&) {}});
    failing.loadWatchers(false);
    std::map<std::string, WatcherRow> rows;
    for (const WatcherRow& r : failing.rows())
        rows[r.caption] = r;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(rows[c.caption].loadErr, c.mark);
        EXPECT_EQ(rows[c.caption].enabled, c.enabled);
        // Only a failure of the folder's own is logged (naming the watcher and the folder) and shown; a
        // missing folder or drive is the row's mark alone, as when it is found missing at every retry.
        const std::string text = std::make_error_code(c.code).message();
        const std::size_t logged = std::count(
            log.begin(), log.end(), "loadMonitor: " + c.caption + " (" + folder(c.caption) + "): " + text);
        EXPECT_EQ(logged, c.mark == LoadError::LE_OTHER ? 1u : 0u);
        EXPECT_EQ(rows[c.caption].loadError, c.mark == LoadError::LE_OTHER ? text : "");
    }
    EXPECT_EQ(rows["closed"].loadError, "Permission denied");
    // All five are expected in the retry list, whatever their class.
    auto retried = failing.retryList();
    std::sort(retried.begin(), retried.end());
    std::sort(expectedRetries.begin(), expectedRetries.end());
    EXPECT_EQ(retried, expectedRetries);
    EXPECT_TRUE(failing.runningMonitors().empty());
}

} // namespace
} // namespace quorandel::testing
