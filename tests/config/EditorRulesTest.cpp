/*
 * Checks the editor's two rules on a WatcherDefinition filled through its setters:
 * canSaveDefinition needs a folder that exists as a directory, with or without a trailing slash,
 * and a mask and command that are not blank; canTestCommand refuses the form "Explorer: (verb)" in
 * any letter case, while the same text without the space after the colon, or an empty command,
 * stays testable.
 */
#include "config/EditorRules.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace quorandel {
namespace {

TEST(EditorRules, SaveNeedsAnExistingFolderAMaskAndACommand) {
    testing::TempDir dir;
    // A regular file, used to show that a file path is no folder.
    const auto file = dir.write("plain.txt");
    const struct {
        std::string folder;
        std::string mask;
        std::string command;
        bool canSave;
    } cases[] = {
        {dir.str(), "*.*", "run %s", true},
        {dir.str() + "/", ".txt", "Explorer: (open)", true},
        {dir.str() + "/missing", "*.*", "run %s", false},
        {file, "*.*", "run %s", false},
        {"", "*.*", "run %s", false},
        {dir.str(), "", "run %s", false},
        {dir.str(), "  ", "run %s", false},
        {dir.str(), "*.*", "", false},
        {dir.str(), "*.*", " \t", false},
    };
    for (const auto& c : cases) {
        WatcherDefinition def;
        def.setFolder(c.folder);
        def.setMask(c.mask);
        def.setCommand(c.command);
        EXPECT_EQ(canSaveDefinition(def), c.canSave)
            << c.folder << " [" << c.mask << "] [" << c.command << "]";
    }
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
