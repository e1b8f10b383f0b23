#include "config/UnitWatcherActions.h"
#include "config/UnitWatcherDefinition.h"
#include "tests/support/ConfigDataFolder.h"
#include "tests/support/DefinitionText.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace quorandel {
namespace {

using testing::ConfigDataFolder;
using testing::definitionText;

class WatcherActionsTest : public ::testing::Test {
protected:
    void writeWatcher(const std::string& caption, bool enabled) {
        data.dir().write(caption + ".qd.ini", definitionText("/srv/in", "*.pdf", 2, 1, "lp %s", enabled));
    }
    TWatcherDefinition loaded(const std::string& file) {
        TWatcherDefinition definition;
        definition.load(file);
        return definition;
    }
    void expectErrorNaming(const std::function<void()>& action, const std::string& caption) {
        try {
            action();
            FAIL() << "no error raised";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + caption + "\""), std::string::npos) << e.what();
        }
    }

    ConfigDataFolder data;
};

TEST_F(WatcherActionsTest, EnableDisableFlipsTheStoredFlagAndKeepsEveryOtherValue) {
    writeWatcher("scans", true);
    EXPECT_FALSE(toggleWatcherEnabled(data.file("scans.qd.ini")));
    auto stored = loaded(data.file("scans.qd.ini"));
    EXPECT_FALSE(stored.ActionEnabled());
    EXPECT_EQ(stored.Folder(), "/srv/in");
    EXPECT_EQ(stored.FileType(), "*.pdf");
    EXPECT_EQ(stored.cbxEvent(), 2);
    EXPECT_EQ(stored.cbxAction(), 1);
    EXPECT_EQ(stored.Command(), "lp %s");
    EXPECT_TRUE(toggleWatcherEnabled(data.file("scans.qd.ini")));
    EXPECT_TRUE(loaded(data.file("scans.qd.ini")).ActionEnabled());
}

TEST_F(WatcherActionsTest, DuplicateWritesACopyUnderTheNextCaptionOfItsFolder) {
    writeWatcher("scans", false);
    const std::string copy = duplicateWatcher(data.file("scans.qd.ini"));
    EXPECT_EQ(copy, data.file("in-1.qd.ini"));
    auto stored = loaded(copy);
    EXPECT_EQ(stored.Command(), "lp %s");
    EXPECT_FALSE(stored.ActionEnabled());
    EXPECT_TRUE(std::filesystem::exists(data.file("scans.qd.ini")));
}

TEST_F(WatcherActionsTest, VanishedFileIsReportedAndNothingIsWritten) {
    // Another watcher loaded first must lend nothing to the missing one.
    writeWatcher("other", true);
    expectErrorNaming([this] { toggleWatcherEnabled(data.file("gone.qd.ini")); }, "gone");
    expectErrorNaming([this] { duplicateWatcher(data.file("gone.qd.ini")); }, "gone");
    EXPECT_FALSE(std::filesystem::exists(data.file("gone.qd.ini")));
    EXPECT_FALSE(std::filesystem::exists(data.file("in-1.qd.ini")));
}

TEST_F(WatcherActionsTest, CommandsActOnTheFileTheRowWasListedFrom) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names that differ only in case name one file";
#endif
    // Two files of one caption, told apart by the case of their suffix.
    writeWatcher("scans", true);
    data.dir().write("scans.QD.INI", testing::definitionText("/srv/other", "*.txt", 0, 0, "cat %s", true));
    EXPECT_FALSE(toggleWatcherEnabled(data.file("scans.QD.INI")));
    EXPECT_TRUE(loaded(data.file("scans.qd.ini")).ActionEnabled());
    EXPECT_FALSE(loaded(data.file("scans.QD.INI")).ActionEnabled());
    deleteWatcher(data.file("scans.QD.INI"));
    EXPECT_TRUE(std::filesystem::exists(data.file("scans.qd.ini")));
}

TEST_F(WatcherActionsTest, DeleteRemovesTheFileAndReportsAFailure) {
    writeWatcher("scans", true);
    deleteWatcher(data.file("scans.qd.ini"));
    EXPECT_FALSE(std::filesystem::exists(data.file("scans.qd.ini")));
    EXPECT_NO_THROW(deleteWatcher(data.file("scans.qd.ini")));
    // A folder under the name cannot be removed as a file.
    std::filesystem::create_directory(data.file("stuck.qd.ini"));
    data.dir().write("stuck.qd.ini/inside", "x");
    expectErrorNaming([this] { deleteWatcher(data.file("stuck.qd.ini")); }, "stuck");
}

} // namespace
} // namespace quorandel
