#include "pipeline/UnitChangeQueue.h"
#include "pipeline/UnitFormatCommand.h"
#include "pipeline/UnitWatcherRegistry.h"
#include "tests/pipeline/PipelineFixture.h"

#include <algorithm>

namespace quorandel::testing {
namespace {

class WatcherRegistryTest : public PipelineFixture {
protected:
    TWatcherRegistry& registry() {
        if (!registry_)
            registry_ = std::make_unique<TWatcherRegistry>(
                TWatcherRegistry::Services{engine, timers, logSink(), [this](TFileChangesMonitor& m) {
                                               reports.push_back(m.getName());
                                           }});
        return *registry_;
    }
    FakeTimer& retryTimer() {
        registry();
        return *timers.created.at(0);
    }
    const RuleData& row(const std::string& caption) {
        const auto& rows = registry().rows();
        const auto it =
            std::find_if(rows.begin(), rows.end(), [&](const RuleData& r) { return r.caption == caption; });
        EXPECT_NE(it, rows.end()) << caption;
        return *it;
    }
    size_t logged(const std::string& line) const {
        return static_cast<size_t>(std::count(log.begin(), log.end(), line));
    }

    std::vector<std::string> reports;
    std::unique_ptr<TWatcherRegistry> registry_;
};

TEST_F(WatcherRegistryTest, WithoutDefinitionsNothingRunsAndTheWindowIsToBeShown) {
    bool delayApplied = false;
    EXPECT_TRUE(registry().init(30000, [&] { delayApplied = true; }));
    EXPECT_TRUE(delayApplied);
    EXPECT_FALSE(retryTimer().enabled());
    registry().loadRules(false);
    ASSERT_EQ(registry().rows().size(), 1u);
    EXPECT_EQ(registry().rows().back().caption, "[ Add new Watcher ]");
}

TEST_F(WatcherRegistryTest, EachRowTellsWhyItsMonitorIsNotRunning) {
    const auto in = folder("in");
    writeDefinition("running", in, ".txt", 2, 0, "cmd %s");
    writeDefinition("off", in, "*", 0, 0, "cmd", false);
    writeDefinition("gone", dir.at("missing"), "*", 0, 0, "cmd");
    writeDefinition("relative", "some/folder", "*", 0, 0, "cmd");
    writeDefinition("blank", "  ", "*", 0, 0, "cmd");
    writeDefinition("no-command", in, "*", 0, 0, "");
    writeDefinition("off-and-empty", "", "*", 0, 0, "", false);
    writeDefinition("bad-mask", in, "a|b", 1, 0, "cmd", true);
    registry().loadRules(false);

    struct Expected {
        std::string caption;
        TLoadError error;
        bool enabled;
        bool rowDisabled;
    };
    for (const Expected& e : std::vector<Expected>{{"running", TLoadError::LE_NONE, true, false},
                                                   {"off", TLoadError::LE_NONE, false, true},
                                                   {"gone", TLoadError::LE_PATH, false, true},
                                                   {"relative", TLoadError::LE_DRIVE, true, false},
                                                   {"blank", TLoadError::LE_OTHER, true, false},
                                                   {"no-command", TLoadError::LE_OTHER, true, false},
                                                   {"off-and-empty", TLoadError::LE_NONE, false, true},
                                                   {"bad-mask", TLoadError::LE_OTHER, true, false}}) {
        const RuleData& r = row(e.caption);
        EXPECT_EQ(r.loadErr, e.error) << e.caption;
        EXPECT_EQ(r.enabled, e.enabled) << e.caption;
        EXPECT_EQ(r.rowDisabled, e.rowDisabled) << e.caption;
        EXPECT_EQ(logged("Starting Monitor: " + e.caption), 1u);
    }
    EXPECT_EQ(row("running").filter, "*.txt");
    EXPECT_TRUE(row("running").newFiles && row("running").changedFiles);
    EXPECT_EQ(row("running").config, captionToFilename("running"));
    EXPECT_EQ(row("bad-mask").loadErrMsg, "Invalid characters in search pattern");
    EXPECT_EQ(logged("loadMonitor: Invalid characters in search pattern"), 1u);
    // A definition that names no folder or no command says so, and is not retried: only an edit helps.
    const std::string noFolder = "Not started: txtFolder missing or empty in " + captionToFilename("blank");
    const std::string noCommand =
        "Not started: txtCommand missing or empty in " + captionToFilename("no-command");
    EXPECT_EQ(row("blank").loadErrMsg, noFolder);
    EXPECT_EQ(row("no-command").loadErrMsg, noCommand);
    EXPECT_EQ(logged("loadMonitor: " + noFolder), 1u);
    EXPECT_EQ(logged("loadMonitor: " + noCommand), 1u);
    EXPECT_EQ(registry().rows().back().caption, "[ Add new Watcher ]");
    ASSERT_EQ(registry().fileChangesList().size(), 1u);
    EXPECT_EQ(registry().fileChangesList()[0]->getName(), "running");
    // Only the start error is worth retrying: the folder exists.
    EXPECT_EQ(registry().retryConfigList(), std::vector<std::string>{captionToFilename("bad-mask")});
}

TEST_F(WatcherRegistryTest, AFailedStartIsRetriedUntilItSucceeds) {
    const auto in = folder("in");
    writeDefinition("bad-mask", in, "a|b", 0, 0, "cmd");
    EXPECT_TRUE(registry().init(500, [] {}));
    EXPECT_EQ(retryTimer().interval(), 500);
    EXPECT_TRUE(retryTimer().enabled());
    EXPECT_TRUE(log.empty() || logged("Starting Monitor: bad-mask") == 0);
    ASSERT_TRUE(retryTimer().fire());
    EXPECT_EQ(logged("loadMonitor: Invalid characters in search pattern"), 2u);
    EXPECT_TRUE(retryTimer().enabled());
    writeDefinition("bad-mask", in, "*.txt", 0, 0, "cmd");
    ASSERT_TRUE(retryTimer().fire());
    EXPECT_FALSE(retryTimer().enabled());
    EXPECT_TRUE(registry().retryConfigList().empty());
    ASSERT_EQ(registry().fileChangesList().size(), 1u);
}

TEST_F(WatcherRegistryTest, ARetryTimeOfZeroNeverRetries) {
    const auto in = folder("in");
    writeDefinition("bad-mask", in, "a|b", 0, 0, "cmd");
    EXPECT_TRUE(registry().init(0, [] {}));
    EXPECT_EQ(registry().retryConfigList().size(), 1u);
    EXPECT_FALSE(retryTimer().enabled());
    EXPECT_EQ(retryTimer().starts, 0);
    registry().timRetryTimer();
    EXPECT_FALSE(retryTimer().enabled());
    EXPECT_EQ(retryTimer().starts, 0);
}

// Stored files rely on the cut, so the watcher runs with it, but the log and its row say so.
TEST_F(WatcherRegistryTest, AValueCutAtLoadIsLoggedAndShownInTheRow) {
    const auto in = folder("in");
    writeDefinition("long", in, "*", 0, 0, "cmd " + std::string(2100, 'x') + " %s");
    writeDefinition("short", in, "*", 0, 0, "cmd %s");
    registry().loadRules(false);
    EXPECT_EQ(row("long").command.size(), 2047u);
    EXPECT_EQ(row("long").loadNotice, "txtCommand was cut to 2047 characters");
    EXPECT_EQ(row("long").loadErr, TLoadError::LE_NONE);
    EXPECT_EQ(row("short").loadNotice, "");
    EXPECT_EQ(logged("long: txtCommand was cut to 2047 characters"), 1u);
    EXPECT_EQ(registry().fileChangesList().size(), 2u);
}

TEST_F(WatcherRegistryTest, StartedMonitorsReportAndAReloadReplacesThem) {
    const auto in = folder("in");
    writeDefinition("in-1", in, "*", 0, 0, "cmd");
    EXPECT_FALSE(registry().init(30000, [] {}));
    touch(testing::joinPath(in, "a"));
    ASSERT_TRUE(ui.pumpUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports.front(), "in-1");
    registry().loadRules(false);
    ASSERT_EQ(registry().fileChangesList().size(), 1u);
    EXPECT_NE(registry().findMonitor("in-1"), nullptr);
    registry().stopAllMonitors();
    EXPECT_TRUE(registry().fileChangesList().empty());
    EXPECT_EQ(registry().findMonitor("in-1"), nullptr);
}

TEST_F(WatcherRegistryTest, FilesThatArriveDuringAReloadAreStillReported) {
    const auto in = folder("in");
    const auto other = folder("other");
    writeDefinition("in-1", in, "*", 2, 0, "cmd");
    writeDefinition("other-1", other, "*", 0, 0, "cmd");
    std::vector<std::string> found;
    registry_ = std::make_unique<TWatcherRegistry>(
        TWatcherRegistry::Services{engine, timers, logSink(), [&](TFileChangesMonitor& m) {
                                       for (const auto& f : m.GetNewFiles())
                                           found.push_back("new " + f);
                                       if (m.watchingAttributes())
                                           for (const auto& f : m.GetChangedFiles())
                                               found.push_back("changed " + f);
                                       m.resetAllFileLists();
                                   }});
    touch(testing::joinPath(in, "old"));
    registry().loadRules(true);
    // Nothing is pumped: the old monitors' hand-overs never run, and the reload replaces them.
    touch(testing::joinPath(in, "arrived"));
    std::filesystem::last_write_time(testing::joinPath(in, "old"),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    registry().loadRules(false);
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
    std::ofstream(testing::joinPath(dataDir(), "X.QD.INI")) << "[FolderInfo]\ntxtFolder=" << in << "\n";
    std::ofstream(testing::joinPath(dataDir(), "notes.ini")) << "";
    std::filesystem::create_directories(testing::joinPath(dataDir(), "sub.qd.ini"));
    registry().loadRules(false);
    std::vector<std::string> captions;
    for (const auto& r : registry().rows())
        captions.push_back(r.caption);
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<std::string>{"X.QD.INI", "[ Add new Watcher ]", "a"}));
}

// "Upper.QD.INI" and "Upper.QD.INI.qd.ini" share a caption; each watcher runs only its own command.
TEST_F(WatcherRegistryTest, TheDispatchReadsTheFileTheWatcherWasListedFrom) {
    const auto a = folder("a"), b = folder("b");
    std::ofstream(testing::joinPath(dataDir(), "Upper.QD.INI")) << definitionText(a, "*", 0, 0, "own %s");
    std::ofstream(testing::joinPath(dataDir(), "Upper.QD.INI.qd.ini"))
        << definitionText(b, "*", 0, 0, "foreign %s");
    std::unique_ptr<TChangeQueue> queue;
    registry_ = std::make_unique<TWatcherRegistry>(TWatcherRegistry::Services{
        engine, timers, logSink(), [&](TFileChangesMonitor& m) { queue->monitorChanged(m); }});
    queue = std::make_unique<TChangeQueue>(TChangeQueue::Services{
        .timers = timers,
        .messages = messages,
        .runner = runner,
        .appendLog = logSink(),
        .nolockWaitMs = [] { return 0LL; },
        .onBusyChanged = {},
        .findMonitor = [&](const std::string& name) { return registry_->findMonitor(name); },
        .definitionFileOf = [&](const ChangeSource& m) { return registry_->definitionFileOf(m); },
        .dataFolder = GetDataFolder(),
        .readDefinition = TChangeQueue::loadDefinitionFile});
    queue->setDelay(1000);
    registry().loadRules(false);
    ASSERT_EQ(registry().fileChangesList().size(), 2u);
    EXPECT_EQ(row("Upper.QD.INI").config, testing::joinPath(dataDir(), "Upper.QD.INI"));

    touch(testing::joinPath(a, "1"));
    ASSERT_TRUE(ui.pumpUntil([&] { return queue->changesQueue().size() == 1; }));
    // The other watcher of the same caption reports: the queued file runs first, with its own command.
    touch(testing::joinPath(b, "2"));
    ASSERT_TRUE(ui.pumpUntil([&] { return !runner.calls.empty() && queue->changesQueue().size() == 1; }));
    queue->timChangeQueueTimer();
    EXPECT_EQ(runner.calls,
              (std::vector<std::string>{"run own " + formatCommand("%s", testing::joinPath(a, "1")),
                                        "run foreign " + formatCommand("%s", testing::joinPath(b, "2"))}));
}

TEST_F(WatcherRegistryTest, OnlyAMissingFolderUnderAnExistingRootIsNotRetryable) {
    EXPECT_TRUE(TWatcherRegistry::isFolderRetryable(dir.str()));
    EXPECT_FALSE(TWatcherRegistry::isFolderRetryable(dir.at("missing")));
    EXPECT_TRUE(TWatcherRegistry::isFolderRetryable("relative"));
    EXPECT_TRUE(TWatcherRegistry::isFolderRetryable(""));
}

} // namespace
} // namespace quorandel::testing
