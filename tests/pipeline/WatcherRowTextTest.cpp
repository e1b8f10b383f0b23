// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/WatcherRowText.h"

#include <gtest/gtest.h>

namespace quorandel {
namespace {

// Builds a row with fixed caption, folder, command, filter and config, and with new files on. Only
// enabled, the load error and its message vary.
WatcherRow watcher(bool enabled, LoadError error, std::string message = {}) {
    WatcherRow rule;
    rule.caption = "photos-1";
    rule.folder = "/home/me/in";
    rule.command = "convert %s";
    rule.filter = "*.jp*g";
    rule.enabled = enabled;
    rule.newFiles = true;
    rule.loadErr = error;
    rule.loadError = std::move(message);
    rule.config = "/data/photos-1.qd.ini";
    return rule;
}

struct StateCase {
    const char* name;
    WatcherRow rule;
    // The tail of the first line, from the closing quote of the folder on.
    const char* firstLineEnd; // after the folder's closing quote
    const char* captionMark;
    bool greyed;
    int image;
    const char* hint;
};

TEST(WatcherRowTextTest, EveryStateGivesItsMarksPictureAndHint) {
    // Image 0 for running and disabled rows and 3 for every error. Only a row disabled without
    // error is greyed; a path error is not greyed, though it also shows "(disabled)".
    const StateCase cases[] = {
        {"running", watcher(true, LoadError::LE_NONE), "\"", "", false, 0, "/home/me/in"},
        {"disabled", watcher(false, LoadError::LE_NONE), "\" (disabled)", "   [disabled]", true, 0,
         "/home/me/in"},
        {"drive offline", watcher(true, LoadError::LE_DRIVE), "\"  (ERROR)", "   [DRIVE OFFLINE]", false, 3,
         "/home/me/in"},
        // A missing folder also clears enabled, for display only.
        {"path not found", watcher(false, LoadError::LE_PATH), "\" (disabled)  (ERROR)",
         "   [PATH NOT FOUND]", false, 3, "/home/me/in"},
        {"error with message", watcher(true, LoadError::LE_OTHER, "Invalid mask"), "\"  (ERROR)",
         "   [ERROR]", false, 3, "Invalid mask\r\n/home/me/in"},
        {"error without message", watcher(true, LoadError::LE_OTHER), "\"  (ERROR)", "   [ERROR]", false, 3,
         "/home/me/in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lines are joined by "\r\n", and each label is padded so that values start at column 12.
        EXPECT_EQ(describeWatcher(c.rule), std::string("photos-1\r\nFOLDER:     \"/home/me/in") +
                                               c.firstLineEnd +
                                               "\r\nCOMMAND:    convert %s\r\nFILE TYPE:  *.jp*g");
        EXPECT_EQ(watcherCaptionMark(c.rule), c.captionMark);
        EXPECT_EQ(ruleCaptionGreyed(c.rule), c.greyed);
        EXPECT_EQ(watcherImageIndex(c.rule), c.image);
        // The hint is the folder, preceded by the load error message and "\r\n" when a message
        // exists.
        EXPECT_EQ(watcherHint(c.rule), c.hint);
    }
}

TEST(WatcherRowTextTest, LoadNoticeStandsInTheHintAboveTheFolder) {
    WatcherRow rule = watcher(true, LoadError::LE_OTHER, "Invalid mask");
    rule.loadNotice = "txtCommand was cut to 2047 characters";
    // The hint order is error message, then notice, then folder, each followed by "\r\n".
    EXPECT_EQ(watcherHint(rule), "Invalid mask\r\ntxtCommand was cut to 2047 characters\r\n/home/me/in");
}

TEST(WatcherRowTextTest, AddRowIsItsCaptionWithThePlusAndNoHint) {
    WatcherRow add;
    add.caption = "[ Add new Watcher ]";
    EXPECT_TRUE(isAddRow(add));
    EXPECT_EQ(describeWatcher(add), "[ Add new Watcher ]");
    // The add row's text is just its caption, with image 1 and an empty hint.
    EXPECT_EQ(watcherImageIndex(add), 1);
    EXPECT_EQ(watcherHint(add), "");
    // A watcher whose caption happens to read like the add row is still a watcher.
    WatcherRow lookalike = watcher(true, LoadError::LE_NONE);
    lookalike.caption = add.caption;
    // A caption equal to the add row's is not enough, since this row also has a folder, command
    // and other fields set.
    EXPECT_FALSE(isAddRow(lookalike));
}

TEST(WatcherRowTextTest, FilesTextNamesTheEventsThatCount) {
    WatcherRow rule = watcher(true, LoadError::LE_NONE);
    rule.newFiles = rule.changedFiles = false;
    EXPECT_EQ(watcherFilesText(rule), "*.jp*g");
    rule.newFiles = true;
    EXPECT_EQ(watcherFilesText(rule), "*.jp*g (new)");
    rule.changedFiles = true;
    // Each suffix is added only when its event is on, always "(new)" before "(changed)".
    EXPECT_EQ(watcherFilesText(rule), "*.jp*g (new) (changed)");
    rule.newFiles = false;
    EXPECT_EQ(watcherFilesText(rule), "*.jp*g (changed)");
}

TEST(WatcherRowTextTest, MarksReplaceEveryPlaceholderInTheText) {
    WatcherRow rule = watcher(false, LoadError::LE_NONE);
    // In a disabled row, "%MYSTUFF%" in the command is expected to become the same " (disabled)"
    // mark the folder line carries, leaving "echo" followed by two spaces.
    rule.command = "echo %MYSTUFF%";
    EXPECT_EQ(describeWatcher(rule),
              "photos-1\r\nFOLDER:     \"/home/me/in\" (disabled)\r\nCOMMAND:    echo  (disabled)\r\n"
              "FILE TYPE:  *.jp*g");
}

} // namespace
} // namespace quorandel
