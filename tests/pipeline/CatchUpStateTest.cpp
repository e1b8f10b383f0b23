#include "pipeline/CatchUpState.h"

#include "config/CatchUpFile.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace quorandel {
namespace {

using testing::TempDir;

TEST(CatchUpSetting, OnlyZeroOrOneIsTakenAndAnythingElseIsSaidAndOff) {
    const struct {
        const char* file;
        bool enabled;
        bool error;
    } cases[] = {
        {"", false, false},
        {"[EXECUTE_SETTINGS]\nCATCH_UP=0\n", false, false},
        {"[EXECUTE_SETTINGS]\nCATCH_UP=1\n", true, false},
        {"[execute_settings]\ncatch_up = 1\n", true, false},
        {"[EXECUTE_SETTINGS]\nCATCH_UP=2\n", false, true},
        {"[EXECUTE_SETTINGS]\nCATCH_UP=yes\n", false, true},
        {"[EXECUTE_SETTINGS]\nCATCH_UP=\n", false, true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        Settings settings(dir.write("quorandel.ini", c.file));
        settings.load();
        const CatchUpSetting read = readCatchUpSetting(settings);
        EXPECT_EQ(read.enabled, c.enabled) << c.file;
        if (c.error) {
            EXPECT_NE(read.error.find("CATCH_UP in " + settings.path() + ": "), std::string::npos)
                << read.error;
        } else {
            EXPECT_EQ(read.error, "") << c.file;
        }
    }
}

// Files reported but not yet run are saved so that the next start reports them again; the others are
// saved as seen.
TEST(CatchUpState, QueuedFilesAreSavedAsNotYetSeen) {
    const std::vector<ListedFile> snapshot = {{"/in/ran", 10}, {"/in/queued", 20}, {"/in/also queued", 30}};
    const std::vector<std::string> queued = {"/in/queued", "/in/gone meanwhile", "/in/also queued"};
    constexpr std::int64_t never = std::numeric_limits<std::int64_t>::min() + 1;
    const struct {
        bool newFiles;
        bool changedFiles;
        std::vector<ListedFile> saved;
    } cases[] = {
        {true, false, {{"/in/ran", 10}}},
        {true, true, {{"/in/ran", 10}}},
        {false, true, {{"/in/ran", 10}, {"/in/queued", never}, {"/in/also queued", never}}},
        {false, false, snapshot},
    };
    for (const auto& c : cases) {
        const auto saved = snapshotToSave(snapshot, queued, c.newFiles, c.changedFiles);
        ASSERT_EQ(saved.size(), c.saved.size()) << c.newFiles << c.changedFiles;
        for (std::size_t i = 0; i < saved.size(); ++i) {
            EXPECT_EQ(saved[i].path, c.saved[i].path);
            EXPECT_EQ(saved[i].lastWrite, c.saved[i].lastWrite) << saved[i].path;
        }
    }
    EXPECT_EQ(snapshotToSave(snapshot, {}, true, true).size(), snapshot.size());
}

class CatchUpStateFiles : public ::testing::Test {
protected:
    WatcherDefinition definition(const std::string& folder, const std::string& mask, int event) {
        const std::string file =
            dir.write("w.qd.ini", "[FolderInfo]\ntxtFolder=" + folder + "\ncbxType=" + mask +
                                      "\n[Event]\ncbxEvent=" + std::to_string(event) +
                                      "\n[Action]\ncbxAction=0\ntxtCommand=cmd %s\n");
        WatcherDefinition loaded;
        loaded.load(file);
        return loaded;
    }
    std::string file() const { return dir.at("w.qd.ini"); }

    TempDir dir;
    std::vector<std::string> log;
    CatchUpState state{[this](const std::string& line) { log.push_back(line); }};
};

TEST_F(CatchUpStateFiles, AStartUsesOnlyAStateSavedForTheSameWatcher) {
    state.setEnabled(true);
    const WatcherDefinition saved = definition("/in", "*.txt", 2);
    state.save(file(), saved, {{"/in/a.txt", 5}, {"/in/b.txt", 6}}, {"/in/b.txt"});
    const auto back = state.baseline(file(), saved);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 1u);
    EXPECT_EQ(back->front().path, "/in/a.txt");
    EXPECT_EQ(back->front().lastWrite, 5);
    EXPECT_EQ(log.back(), "w: catching up on files that arrived while the program was stopped (" +
                              catchUpFilePath(file()) + ")");

    const std::string prefix =
        "w: no catch-up of files that arrived while the program was stopped: " + catchUpFilePath(file()) +
        " ";
    const struct {
        WatcherDefinition definition;
        const char* why;
    } others[] = {
        {definition("/elsewhere", "*.txt", 2), "was saved for another folder, mask or events"},
        {definition("/in", "*.jpg", 2), "was saved for another folder, mask or events"},
        {definition("/in", "*.txt", 0), "was saved for another folder, mask or events"},
    };
    for (const auto& c : others) {
        EXPECT_FALSE(state.baseline(file(), c.definition).has_value());
        EXPECT_EQ(log.back(), prefix + c.why);
    }
    const WatcherDefinition current = definition("/in", "*.txt", 2);
    dir.write("w.qd.ini.catchup", "quorandel catch-up 1\nfolder /in\n");
    EXPECT_FALSE(state.baseline(file(), current).has_value());
    EXPECT_EQ(log.back(), prefix + "is damaged (cut short: no end line)");
    std::filesystem::remove(catchUpFilePath(file()));
    EXPECT_FALSE(state.baseline(file(), current).has_value());
    EXPECT_EQ(log.back(), prefix + "does not exist yet");

    // Off, it neither reads nor writes.
    state.setEnabled(false);
    log.clear();
    EXPECT_FALSE(state.baseline(file(), current).has_value());
    state.save(file(), current, {}, {});
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(std::filesystem::exists(catchUpFilePath(file())));
}

} // namespace
} // namespace quorandel
