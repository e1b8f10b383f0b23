/*
 * Checks how a watcher rule is shown: its multi-line description, caption mark, greying, picture
 * and hint, across the enabled, disabled and load-error states. It also covers the notice line in
 * the hint, the add row, the new and changed labels on the file type, and how the disabled mark
 * fills placeholders.
 */
#include "pipeline/UnitRuleText.h"

#include <gtest/gtest.h>

namespace quorandel {
namespace {

// Only enabled, the load error and its message vary; every other field is fixed, so all cases
// share one expected description apart from the folder line's ending.
RuleData watcher(bool enabled, TLoadError error, std::string message = {}) {
    RuleData rule;
    rule.caption = "photos-1";
    rule.folder = "/home/me/in";
    rule.command = "convert %s";
    rule.filter = "*.jp*g";
    rule.enabled = enabled;
    rule.newFiles = true;
    rule.loadErr = error;
    rule.loadErrMsg = std::move(message);
    rule.config = "/data/photos-1.qd.ini";
    return rule;
}

struct StateCase {
    const char* name;
    RuleData rule;
    const char* firstLineEnd; // after the folder's closing quote
    const char* captionMark;
    bool greyed;
    int image;
    const char* hint;
};

TEST(RuleTextTest, EveryStateGivesItsMarksPictureAndHint) {
    // Picture 0 goes with no error and 3 with any load error. Only the plain disabled case is
    // greyed: "path not found" also has enabled false, yet is not greyed and gets both marks. A
    // non-empty message goes in the hint above the folder, followed by "\r\n".
    const StateCase cases[] = {
        {"running", watcher(true, TLoadError::LE_NONE), "\"", "", false, 0, "/home/me/in"},
        {"disabled", watcher(false, TLoadError::LE_NONE), "\" (disabled)", "   [disabled]", true, 0,
         "/home/me/in"},
        {"drive offline", watcher(true, TLoadError::LE_DRIVE), "\"  (ERROR)", "   [DRIVE OFFLINE]", false, 3,
         "/home/me/in"},
        // A missing folder also clears enabled, for display only.
        {"path not found", watcher(false, TLoadError::LE_PATH), "\" (disabled)  (ERROR)",
         "   [PATH NOT FOUND]", false, 3, "/home/me/in"},
        {"error with message", watcher(true, TLoadError::LE_OTHER, "Invalid mask"), "\"  (ERROR)",
         "   [ERROR]", false, 3, "Invalid mask\r\n/home/me/in"},
        {"error without message", watcher(true, TLoadError::LE_OTHER), "\"  (ERROR)", "   [ERROR]", false, 3,
         "/home/me/in"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lines are the caption, then FOLDER, COMMAND and FILE TYPE, each label padded to the
        // same column and joined by "\r\n".
        EXPECT_EQ(describeRule(c.rule), std::string("photos-1\r\nFOLDER:     \"/home/me/in") +
                                            c.firstLineEnd +
                                            "\r\nCOMMAND:    convert %s\r\nFILE TYPE:  *.jp*g");
        EXPECT_EQ(ruleCaptionMark(c.rule), c.captionMark);
        EXPECT_EQ(ruleCaptionGreyed(c.rule), c.greyed);
        EXPECT_EQ(ruleImageIndex(c.rule), c.image);
        EXPECT_EQ(ruleHint(c.rule), c.hint);
    }
}

TEST(RuleTextTest, LoadNoticeStandsInTheHintAboveTheFolder) {
    RuleData rule = watcher(true, TLoadError::LE_OTHER, "Invalid mask");
    // The notice goes between the error message and the folder in the hint.
    rule.loadNotice = "txtCommand was cut to 2047 characters";
    EXPECT_EQ(ruleHint(rule), "Invalid mask\r\ntxtCommand was cut to 2047 characters\r\n/home/me/in");
}

TEST(RuleTextTest, AddRowIsItsCaptionWithThePlusAndNoHint) {
    // Only the caption is set; the add row gets picture 1 and an empty hint.
    RuleData add;
    add.caption = "[ Add new Watcher ]";
    EXPECT_TRUE(isAddRow(add));
    EXPECT_EQ(describeRule(add), "[ Add new Watcher ]");
    EXPECT_EQ(ruleImageIndex(add), 1);
    EXPECT_EQ(ruleHint(add), "");
    // A watcher whose caption happens to read like the add row is still a watcher.
    RuleData lookalike = watcher(true, TLoadError::LE_NONE);
    lookalike.caption = add.caption;
    // isAddRow does not go by the caption alone.
    EXPECT_FALSE(isAddRow(lookalike));
}

TEST(RuleTextTest, FilesTextNamesTheEventsThatCount) {
    RuleData rule = watcher(true, TLoadError::LE_NONE);
    // The labels follow the filter in a fixed order: "(new)" before "(changed)".
    rule.newFiles = rule.changedFiles = false;
    EXPECT_EQ(ruleFilesText(rule), "*.jp*g");
    rule.newFiles = true;
    EXPECT_EQ(ruleFilesText(rule), "*.jp*g (new)");
    rule.changedFiles = true;
    EXPECT_EQ(ruleFilesText(rule), "*.jp*g (new) (changed)");
    rule.newFiles = false;
    EXPECT_EQ(ruleFilesText(rule), "*.jp*g (changed)");
}

TEST(RuleTextTest, MarksReplaceEveryPlaceholderInTheText) {
    RuleData rule = watcher(false, TLoadError::LE_NONE);
    // With the rule disabled, "%MYSTUFF%" in the command is replaced by the same " (disabled)"
    // mark that follows the folder, so "echo %MYSTUFF%" shows as "echo  (disabled)".
    rule.command = "echo %MYSTUFF%";
    EXPECT_EQ(describeRule(rule),
              "photos-1\r\nFOLDER:     \"/home/me/in\" (disabled)\r\nCOMMAND:    echo  (disabled)\r\n"
              "FILE TYPE:  *.jp*g");
}

} // namespace
} // namespace quorandel
