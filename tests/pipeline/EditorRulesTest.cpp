// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/EditorRules.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace quorandel {
namespace {

TEST(EditorRules, SaveOnlyForAWatcherThatCanStartWithTheReasonOtherwise) {
    testing::TempDir dir;
    const auto file = dir.write("plain.txt");
    const std::string gone = dir.str() + "/gone";
    const std::string noFolder = "The folder does not exist";
    const std::string badMask = "The mask is not valid: Invalid characters in search pattern";
    const struct {
        std::string folder;
        std::string mask;
        std::string command;
        std::string savedFolder;
        std::string refusal;
    } cases[] = {
        {dir.str(), "*.*", "run %s", "", ""},
        {dir.str() + "/", ".txt", "Explorer: (open)", "", ""},
        {gone, "*.*", "run %s", "", noFolder},
        // The watcher's own folder, while its disk is away, can still be saved; another missing one not.
        {gone, "*.*", "run %s", gone, ""},
        {gone + "2", "*.*", "run %s", gone, noFolder},
        {file, "*.*", "run %s", "", noFolder},
        {"", "*.*", "run %s", "", noFolder},
        {"w2a", "*.*", "run %s", "", "The folder is not a full path"},
        {"w2a", "*.*", "run %s", "w2a", "The folder is not a full path"},
        {dir.str(), "", "run %s", "", badMask},
        {dir.str(), "  ", "run %s", "", badMask},
        {dir.str(), "photo/[a", "run %s", "", badMask},
        {dir.str(), "photo[a", "run %s", "", "The mask is not valid: 'photo[a' is an invalid mask at (8)"},
        {dir.str(), "*.*", "", "", "The command is empty"},
        {dir.str(), "*.*", " \t", "", "The command is empty"},
    };
    for (const auto& c : cases) {
        WatcherDefinition def;
        def.setFolder(c.folder);
        def.setMask(c.mask);
        def.setCommand(c.command);
        EXPECT_EQ(saveRefusal(def, c.savedFolder), c.refusal)
            << c.folder << " [" << c.mask << "] [" << c.command << "] saved " << c.savedFolder;
        EXPECT_EQ(canSaveDefinition(def, c.savedFolder), c.refusal.empty());
    }
}

// What only a file written by hand can hold: an event or run mode the lists do not have (shown with none
// selected), a command whose quotes are not closed. Save waits for a choice, or says why the command
// would not run.
TEST(EditorRules, SaveWaitsForAChoiceAndForACommandThatCanBeSplit) {
    testing::TempDir dir;
    const std::string file = dir.write("w.qd.ini", "[FolderInfo]\ntxtFolder=" + dir.str() +
                                                       "\n[Event]\ncbxEvent=7\n[Action]\ncbxAction=abc\n"
                                                       "txtCommand=run \"%s\n");
    WatcherDefinition def;
    def.load(file);
    EXPECT_EQ(saveRefusal(def, dir.str()),
              "Choose which files count: New Files, Changed Files or New or Changed Files");
    def.setEventIndex(WatcherDefinition::kEventNewOrChanged);
    EXPECT_EQ(saveRefusal(def, dir.str()),
              "Choose how the command runs: for each file, or once using all filenames");
    def.setRunModeIndex(WatcherDefinition::kActionEachFile);
#ifndef _WIN32
    // A Windows command line is split as the C runtime splits it, where no quote is left open.
    EXPECT_EQ(saveRefusal(def, dir.str()),
              "The command cannot be split into words: Unmatched double quote in command line");
    def.setCommand("run 'its %s");
    EXPECT_EQ(saveRefusal(def, dir.str()),
              "The command cannot be split into words: Unmatched single quote in command line");
#endif
    def.setCommand("run 'it''s' %s");
    EXPECT_EQ(saveRefusal(def, dir.str()), "");
    def.setCommand("Explorer: (it's)");
    EXPECT_EQ(saveRefusal(def, dir.str()), "");
    def.setEventIndex(-1);
    EXPECT_FALSE(canSaveDefinition(def, dir.str()));
}

TEST(EditorRules, VerbCommandsCannotBeTested) {
    const struct {
        std::string command;
        bool canTest;
    } cases[] = {{"run %s", true},
                 {"", true},
                 {"Explorer: (open)", false},
                 {"explorer: (print)", false},
                 {"Explorer:(open)", true}};
    for (const auto& c : cases) {
        WatcherDefinition def;
        def.setCommand(c.command);
        EXPECT_EQ(canTestCommand(def), c.canTest) << c.command;
    }
}

} // namespace
} // namespace quorandel
