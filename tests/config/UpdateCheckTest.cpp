// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/UpdateCheck.h"

#include "config/Settings.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace quorandel {
namespace {

// Covers the update check. parseVersion reads "major.minor" with both parts as whole numbers.
// evaluateUpdateReply finds this program's key in a server reply and compares the version there
// with the local one. updateOutcomeText gives each outcome its notice, and readUpdateUrl takes the
// optional UPDATE_URL from Settings. Minor parts compare as numbers, not as decimals: 1.06 equals
// 1.6, 1.12 is above 1.6, and 0.1 is below 0.10 because 1 < 10.
TEST(UpdateCheckTest, VersionsCompareAsWholeMajorAndMinorNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int order; // sign of a <=> b
    };
    const Case cases[] = {
        {"1.06", "1.6", 0}, {"1.6", "1.07", -1}, {"1.7", "1.06", 1},  {"1.12", "1.6", 1},
        {"2.0", "1.99", 1}, {"2", "2.0", 0},     {" 1.5 ", "1.5", 0}, {"0.1", "0.10", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const auto a = parseVersion(c.a);
        const auto b = parseVersion(c.b);
        ASSERT_TRUE(a && b);
        // The <=> result is reduced to its sign so it can be compared with order.
        EXPECT_EQ((*a <=> *b) < 0 ? -1 : (*a <=> *b) > 0 ? 1 : 0, c.order);
    }
    // Three parts, a comma, a letter, a sign or a twenty-digit number are all refused, while a
    // missing minor part alone is accepted, as "2" shows.
    for (const char* bad :
         {"", "1.", ".5", "1.2.3", "1,5", "v1.5", "1.5b", "-1.5", "99999999999999999999999"})
        EXPECT_FALSE(parseVersion(bad)) << bad;
}

TEST(UpdateCheckTest, ReplyIsJudgedByTheFirstLineOfTheKey) {
    const Version local{1, 6};
    struct Case {
        const char* name;
        std::string reply;
        UpdateOutcome outcome;
    };
    // A line counts when it starts with the key in any case, even as a prefix; text after a second
    // = is ignored, the first such line decides, an equal or older version gives Newest, and a
    // byte order mark in UTF-8 or UTF-16LE is read through.
    const Case cases[] = {
        {"same written with two digits", "tlv=3.01\r\nqrdv=1.06\r\n", UpdateOutcome::Newest},
        {"newer", "qrdv=1.07", UpdateOutcome::Newer},
        {"newer minor read as a whole number", "qrdv=1.7\n", UpdateOutcome::Newer},
        {"older", "qrdv=1.05\rvnv=9.0", UpdateOutcome::Newest},
        {"key in capitals", "QRDV=1.07", UpdateOutcome::Newer},
        {"text after a second =", "qrdv=1.07=x", UpdateOutcome::Newer},
        {"first matching line wins", "qrdv=1.00\r\nqrdv=9.00\r\n", UpdateOutcome::Newest},
        {"key matched as a prefix", "qrdvx=1.07", UpdateOutcome::Newer},
        {"other products only", "tlv=1.0\r\nbkv=2.0\r\nwkv=1.1\r\nvnv=1.2\r\n", UpdateOutcome::NotFound},
        {"empty reply", "", UpdateOutcome::NotFound},
        {"garbage", "<html><body>Not here</body></html>", UpdateOutcome::NotFound},
        {"matching line without =", "qrdv 1.07", UpdateOutcome::NotFound},
        {"version that is no number", "qrdv=new", UpdateOutcome::Unreadable},
        {"empty version", "qrdv=", UpdateOutcome::Unreadable},
        {"UTF-8 with mark", "\xef\xbb\xbfqrdv=1.07", UpdateOutcome::Newer},
        {"UTF-16 with mark",
         std::string("\xff\xfeq\0r\0d\0v\0=\0"
                     "1\0.\0"
                     "0\0"
                     "7\0",
                     20),
         UpdateOutcome::Newer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(evaluateUpdateReply(c.reply, ProgramName::pn_Quorandel, local), c.outcome);
    }
    // Another ProgramName looks for its own key, so a line ignored above counts here.
    EXPECT_EQ(evaluateUpdateReply("tlv=1.07", ProgramName::pn_Tessaly, local), UpdateOutcome::Newer);
}

TEST(UpdateCheckTest, OutcomesHaveTheirNotices) {
    // Newer has no notice text.
    EXPECT_EQ(updateOutcomeText(UpdateOutcome::Newer), "");
    EXPECT_EQ(updateOutcomeText(UpdateOutcome::Newest), "Your program is the newest official version.");
    EXPECT_EQ(updateOutcomeText(UpdateOutcome::NotFound), "Unable to find an official version");
    EXPECT_EQ(updateOutcomeText(UpdateOutcome::Unreadable), "Unable to contact website");
}

TEST(UpdateCheckTest, UpdateUrlIsReadWhenPresentAndOptional) {
    testing::TempDir dir;
    const auto read = [](const std::string& file) {
        Settings settings(file);
        settings.loadAndComplete();
        return readUpdateUrl(settings);
    };
    // A missing file yields no URL even after loadAndComplete, since UPDATE_URL is not among the
    // keys it writes.
    EXPECT_EQ(read(dir.str() + "/none.ini"), "");
    const auto without = dir.write("a.ini", "[UI_SETTINGS]\nDROPDOWN_FILE_TYPES=*.*\n");
    EXPECT_EQ(read(without), "");
    // Section and key match in any case and the value is trimmed of spaces.
    const auto with = dir.write("b.ini", "[ui_settings]\nupdate_url = http://127.0.0.1:8080 \n");
    EXPECT_EQ(read(with), "http://127.0.0.1:8080");
}

} // namespace
} // namespace quorandel
