// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/WatcherActions.h"

#include "config/TextEncoding.h"
#include "config/WatcherDefinition.h"
#include "tests/support/ConfigDataFolder.h"
#include "tests/support/DefinitionText.h"
#include "tests/support/Unprivileged.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <utility>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace quorandel {
namespace {

using testing::ConfigDataFolder;
using testing::definitionText;

// Checks the actions run on one watcher definition file in a temporary config folder:
// toggleWatcherEnabled flips its enabled flag and returns the new state, duplicateWatcher writes a
// copy and returns its path, and deleteWatcher removes it. The fixture writes definitions with
// definitionText and reloads them through WatcherDefinition to check stored values.
// expectErrorNaming requires that a failing action throws a runtime_error whose message holds the
// caption in double quotes. The tests compare bytes on disk, so each action may change only what
// it is meant to and must refuse a file it cannot read without writing.
class WatcherActionsTest : public ::testing::Test {
protected:
    void writeWatcher(const std::string& caption, bool enabled) {
        data.dir().write(caption + ".qd.ini", definitionText("/srv/in", "*.pdf", 2, 1, "lp %s", enabled));
    }
    WatcherDefinition loaded(const std::string& file) {
        WatcherDefinition definition;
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
    // The file starts enabled, so the first toggle returns false and the second true.
    EXPECT_FALSE(toggleWatcherEnabled(data.file("scans.qd.ini")));
    auto stored = loaded(data.file("scans.qd.ini"));
    EXPECT_FALSE(stored.enabled());
    EXPECT_EQ(stored.folder(), "/srv/in");
    EXPECT_EQ(stored.matchMask(), "*.pdf");
    EXPECT_EQ(stored.eventIndex(), 2);
    EXPECT_EQ(stored.runModeIndex(), 1);
    EXPECT_EQ(stored.command(), "lp %s");
    EXPECT_TRUE(toggleWatcherEnabled(data.file("scans.qd.ini")));
    EXPECT_TRUE(loaded(data.file("scans.qd.ini")).enabled());
}

// Only the flag's own line changes: what a load would cut, reorder, re-encode or drop stays byte for byte.
TEST_F(WatcherActionsTest, EnableDisableChangesOnlyTheEnabledLine) {
    // Over 3000 characters, so any cut a load would make shows in the rewritten file.
    const std::string longCommand = "sh -c 'echo \"$1\"' sh %s " + std::string(3000, 'z') + " end";
    const std::string handWritten = "; written by hand\r\n"
                                    "[Misc]\r\n"
                                    "  enabled = 1 \r\n"
                                    "[Action]\r\n"
                                    "txtCommand=" +
                                    longCommand +
                                    "\r\n"
                                    "cbxAction=1\r\n"
                                    "[FolderInfo]\r\n"
                                    "txtFolder = \"/srv/caf\xC3\xA9 \" \r\n"
                                    "cbxType=*.pdf\r\n"
                                    "[Extra]\r\n"
                                    "note=\xE2\x82\xAC kept\r\n"
                                    "last=no line end";
    struct Case {
        const char* name;
        std::string bytes;         // the file as it is, enabled
        std::string disabledBytes; // after Disable
        std::string enabledBytes;  // after Enable again
    };
    const auto utf16 = [](const std::string& text) { return *encodeText(text, TextEncoding::Utf16Le); };
    const auto disabled = [&](std::string text) {
        // 11 is the length of "enabled = 1"; only the digit changes and the spaces stay.
        return text.replace(text.find("enabled = 1"), 11, "enabled = 0");
    };
    // [Misc] is the last section and has no enabled key, so the key is appended after the comment
    // with the file's LF ending.
    const std::string bare = "[FolderInfo]\ntxtFolder=/x\n[Misc]\n; on\n";
    // Offset 16 in this text is the flag's digit: "[Misc]\r\n" takes 8 bytes and "enabled=" 8
    // more.
    const std::string cp1252 = "[Misc]\r\nenabled=1\r\n[Action]\r\ntxtCommand=caf\xE9 \x80\x81\r\n";
    // Byte order marks stay, an odd trailing byte of a UTF-16LE file survives, and Windows-1252
    // bytes that are not valid UTF-8 are written back unchanged.
    const Case cases[] = {
        {"UTF-16LE with mark and CR LF", utf16(handWritten), utf16(disabled(handWritten)),
         utf16(handWritten)},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + handWritten, "\xEF\xBB\xBF" + disabled(handWritten),
         "\xEF\xBB\xBF" + handWritten},
        {"UTF-8, LF, key missing", bare, bare + "enabled=0\n", bare + "enabled=1\n"},
        {"UTF-16LE of an odd size", utf16(handWritten) + "\x0D", utf16(disabled(handWritten)) + "\x0D",
         utf16(handWritten) + "\x0D"},
        {"Windows-1252", cp1252, std::string(cp1252).replace(16, 1, "0"), cp1252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = data.dir().write("w.qd.ini", c.bytes);
        EXPECT_FALSE(toggleWatcherEnabled(file));
        // After the first toggle the file must equal disabledBytes exactly, and enabling again
        // restores the original bytes.
        EXPECT_EQ(data.dir().read("w.qd.ini"), c.disabledBytes);
        EXPECT_TRUE(toggleWatcherEnabled(file));
        EXPECT_EQ(data.dir().read("w.qd.ini"), c.enabledBytes);
    }
}

// A file this user may write but not read is never replaced or retired on the strength of the blanks a
// load of it gives: Enable/Disable, Duplicate and a save from the editor refuse, naming it.
TEST_F(WatcherActionsTest, AFileThatCannotBeReadIsNeverWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "a file is made unreadable or read-only here through POSIX permission bits, which "
                    "Windows does not have";
#endif
    namespace fs = std::filesystem;
    // The folder is opened to all so the unprivileged user can reach it.
    fs::permissions(data.dir().path(), fs::perms::all);
    writeWatcher("secret", true);
    const std::string file = data.file("secret.qd.ini");
    const std::string content = data.dir().read("secret.qd.ini");
    // Write-only: a load gives blanks, and writing those would lose the real definition.
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
    // Run as another user, since root could read the file anyway.
    const std::string outcome = testing::runUnprivileged([&]() -> std::string {
        std::string said;
        const auto attempt = [&](const std::function<void()>& action) {
            try {
                action();
                said += "done|";
            } catch (const std::exception& e) {
                said += std::string(e.what()) + "|";
            }
        };
        attempt([&] { toggleWatcherEnabled(file); });
        attempt([&] { duplicateWatcher(file); });
        WatcherDefinition edited;
        edited.load(file);
        edited.setFolder("/srv/typed");
        edited.setCommand("typed %s");
        attempt([&] { edited.saveEdit(); });
        // After this second load, notStartedReason holds the read error, the fourth message
        // expected.
        edited.load(file);
        return said + edited.notStartedReason();
    });
    const std::string unreadable = "Unable to read " + file + ": Permission denied";
    EXPECT_EQ(outcome, unreadable + "|" + unreadable + "|" + unreadable + "|" + unreadable);
    fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
    EXPECT_EQ(data.dir().read("secret.qd.ini"), content);
    // Only the original file remains: no copy and nothing left over from the refused saves.
    EXPECT_EQ(std::distance(fs::directory_iterator(data.dir().path()), fs::directory_iterator()), 1);
}

TEST_F(WatcherActionsTest, DuplicateWritesACopyUnderTheNextCaptionOfItsFolder) {
    writeWatcher("scans", false);
    const std::string copy = duplicateWatcher(data.file("scans.qd.ini"));
    // The copy's name comes from the watched folder /srv/in with -1 added, not from the caption
    // scans.
    EXPECT_EQ(copy, data.file("in-1.qd.ini"));
    auto stored = loaded(copy);
    EXPECT_EQ(stored.command(), "lp %s");
    // The copy keeps the original's disabled flag, and the original stays in place.
    EXPECT_FALSE(stored.enabled());
    EXPECT_TRUE(std::filesystem::exists(data.file("scans.qd.ini")));
}

TEST_F(WatcherActionsTest, VanishedFileIsReportedAndNothingIsWritten) {
    // Another watcher loaded first must lend nothing to the missing one.
    writeWatcher("other", true);
    // Neither the toggle nor the duplicate may create a file, and each error names the missing
    // caption "gone".
    expectErrorNaming([this] { toggleWatcherEnabled(data.file("gone.qd.ini")); }, "gone");
    expectErrorNaming([this] { duplicateWatcher(data.file("gone.qd.ini")); }, "gone");
    EXPECT_FALSE(std::filesystem::exists(data.file("gone.qd.ini")));
    EXPECT_FALSE(std::filesystem::exists(data.file("in-1.qd.ini")));
}

// A pipe or a link to nothing under a definition's name is there, but cannot be read: Enable/Disable and
// Duplicate refuse with the row's reason, never open the pipe and never write through the link.
TEST_F(WatcherActionsTest, ANameThatIsNoFileToReadIsRefusedWithItsReason) {
#ifdef _WIN32
    GTEST_SKIP() << "no pipes or dangling links in a Windows folder here";
#else
    namespace fs = std::filesystem;
    const std::string pipe = data.file("pipe.qd.ini");
    // A named pipe: opening it for reading would wait for a writer.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string link = data.file("link.qd.ini");
    // The link's target is never created, so the link dangles.
    fs::create_symlink(data.file("nowhere.ini"), link);
    const std::pair<std::string, std::string> cases[] = {{pipe, "not a regular file"},
                                                         {link, "No such file or directory"}};
    for (const auto& [file, why] : cases) {
        for (const auto& action : {std::function<void()>([&] { toggleWatcherEnabled(file); }),
                                   std::function<void()>([&] { duplicateWatcher(file); })}) {
            try {
                action();
                ADD_FAILURE() << "done for " << file;
            } catch (const std::runtime_error& e) {
                // The message ends with the row's reason: "not a regular file" for the pipe, the
                // system's text for the missing target.
                EXPECT_EQ(std::string(e.what()), "Unable to read " + file + ": " + why);
            }
        }
    }
    // The pipe is still a pipe, and nothing created the link's target or a copy.
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_FALSE(fs::exists(data.file("nowhere.ini")));
    EXPECT_FALSE(fs::exists(data.file("in-1.qd.ini")));
#endif
}

TEST_F(WatcherActionsTest, CommandsActOnTheFileTheRowWasListedFrom) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names that differ only in case name one file";
#endif
    // Two files of one caption, told apart by the case of their suffix.
    writeWatcher("scans", true);
    // Same caption, suffix in capitals, different values.
    data.dir().write("scans.QD.INI", testing::definitionText("/srv/other", "*.txt", 0, 0, "cat %s", true));
    // Only the named file is toggled; the lower-case one stays enabled.
    EXPECT_FALSE(toggleWatcherEnabled(data.file("scans.QD.INI")));
    EXPECT_TRUE(loaded(data.file("scans.qd.ini")).enabled());
    EXPECT_FALSE(loaded(data.file("scans.QD.INI")).enabled());
    // Deleting the capitalised file leaves the lower-case one in place.
    deleteWatcher(data.file("scans.QD.INI"));
    EXPECT_TRUE(std::filesystem::exists(data.file("scans.qd.ini")));
}

TEST_F(WatcherActionsTest, DeleteRemovesTheFileAndReportsAFailure) {
    writeWatcher("scans", true);
    // A .catchup file beside the definition, which deleteWatcher must remove too.
    data.dir().write("scans.qd.ini.catchup", "state");
    deleteWatcher(data.file("scans.qd.ini"));
    EXPECT_FALSE(std::filesystem::exists(data.file("scans.qd.ini")));
    // What the watcher had seen goes with it: a later watcher of the name must not start from it.
    EXPECT_FALSE(std::filesystem::exists(data.file("scans.qd.ini.catchup")));
    // Deleting a file that is already gone raises no error.
    EXPECT_NO_THROW(deleteWatcher(data.file("scans.qd.ini")));
    // A folder under the name cannot be removed as a file.
    std::filesystem::create_directory(data.file("stuck.qd.ini"));
    data.dir().write("stuck.qd.ini/inside", "x");
    // The folder cannot be removed as a file, and the error names "stuck".
    expectErrorNaming([this] { deleteWatcher(data.file("stuck.qd.ini")); }, "stuck");
}

} // namespace
} // namespace quorandel
