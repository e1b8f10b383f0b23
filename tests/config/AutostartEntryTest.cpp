// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/AutostartEntry.h"

#include "tests/support/TempDir.h"
#include "tests/support/Unprivileged.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace quorandel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// An installed menu entry used as the template: it has a localized name, a comment line, Exec,
// TryExec, Actions and an action group, which the next test expects kept or dropped.
const std::string kInstalled = "[Desktop Entry]\n"
                               "Type=Application\n"
                               "Name=Quorandel\n"
                               "Name[de]=Quorandel\n"
                               "# shown in menus\n"
                               "Exec=quorandel\n"
                               "TryExec=quorandel\n"
                               "Icon=com.dastmoor.Quorandel\n"
                               "Actions=Quit;\n"
                               "Categories=Utility;FileTools;\n"
                               "\n"
                               "[Desktop Action Quit]\n"
                               "Name=Quit\n"
                               "Exec=quorandel --quit\n";

TEST(AutostartEntry, TheInstalledEntryRunsThisExecutableAfterThePanel) {
    // Lines other than Exec, TryExec and Actions are kept in order, the action group is dropped
    // whole, and TryExec, Exec and the desktop-specific autostart keys (a delay of 5, a start
    // after the panel) are appended with the given path.
    EXPECT_EQ(autostartEntryText(kInstalled, "/usr/bin/quorandel"), "[Desktop Entry]\n"
                                                                    "Type=Application\n"
                                                                    "Name=Quorandel\n"
                                                                    "Name[de]=Quorandel\n"
                                                                    "# shown in menus\n"
                                                                    "Icon=com.dastmoor.Quorandel\n"
                                                                    "Categories=Utility;FileTools;\n"
                                                                    "TryExec=/usr/bin/quorandel\n"
                                                                    "Exec=/usr/bin/quorandel\n"
                                                                    "X-GNOME-Autostart-enabled=true\n"
                                                                    "X-GNOME-Autostart-Delay=5\n"
                                                                    "X-KDE-autostart-after=panel\n"
                                                                    "X-LXQt-Need-Tray=true\n");
    // An installed entry that is broken still gives a working one.
    const std::string fromNothing = autostartEntryText("", "/opt/q/quorandel");
    // rfind at position 0 is a starts-with check: the fallback entry begins with a fixed header.
    EXPECT_EQ(fromNothing.rfind("[Desktop Entry]\nType=Application\nName=Quorandel\n", 0), 0u) << fromNothing;
    EXPECT_NE(fromNothing.find("\nTryExec=/opt/q/quorandel\nExec=/opt/q/quorandel\n"), std::string::npos);
    // TryExec is a plain string value: no Exec quoting, only its backslashes doubled.
    const std::string odd = autostartEntryText(kInstalled, "/home/me/my apps/a\\b%/quorandel");
    // In the literal, four backslashes are two in the file: the path's one backslash doubled,
    // while the space and % stay as they are.
    EXPECT_NE(odd.find("\nTryExec=/home/me/my apps/a\\\\b%/quorandel\n"), std::string::npos) << odd;
}

// The desktop's rules: reserved characters make the argument quoted, inside the quotes " ` $ \ are
// escaped, and the string value then doubles every backslash; a % is doubled in any case.
TEST(AutostartEntry, TheExecutablesPathIsQuotedAsDesktopEntriesRequire) {
    // For a"b the quote is first escaped as \" inside the added quotes, then the string value
    // doubles that backslash, so the file holds \\"; a $ is treated the same, a lone backslash
    // ends as four, a % only doubles without quotes, and valid UTF-8 passes unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/quorandel", "/usr/bin/quorandel"},
        {"/home/me/my apps/quorandel", "\"/home/me/my apps/quorandel\""},
        {"/opt/it's/quorandel", "\"/opt/it's/quorandel\""},
        {"/opt/a\"b/quorandel", "\"/opt/a\\\\\"b/quorandel\""},
        {"/opt/$HOME/quorandel", "\"/opt/\\\\$HOME/quorandel\""},
        {"/opt/a\\b/quorandel", "\"/opt/a\\\\\\\\b/quorandel\""},
        {"/opt/100%/quorandel", "/opt/100%%/quorandel"},
        {"/opt/\xC3\xA4/quorandel", "/opt/\xC3\xA4/quorandel"},
    };
    for (const auto& [path, argument] : cases)
        EXPECT_EQ(desktopExecArgument(path), argument) << path;
    // A line break, a tab and a byte that is not valid UTF-8 cannot be written as an argument, so
    // each throws.
    for (const std::string path : {"/opt/a\nb/quorandel", "/opt/\t/quorandel", "/opt/\xE4/quorandel"})
        EXPECT_THROW(desktopExecArgument(path), std::runtime_error) << path;
}

TEST(AutostartEntry, TheFolderFollowsXdgConfigHome) {
    // A trailing slash on the config folder is not doubled; a null, empty or relative value falls
    // back to .config under the home folder, and with no home either the call throws.
    EXPECT_EQ(autostartFolder("/x/config", "/home/me"), "/x/config/autostart/");
    EXPECT_EQ(autostartFolder("/x/config/", "/home/me"), "/x/config/autostart/");
    EXPECT_EQ(autostartFolder(nullptr, "/home/me"), "/home/me/.config/autostart/");
    EXPECT_EQ(autostartFolder("", "/home/me"), "/home/me/.config/autostart/");
    EXPECT_EQ(autostartFolder("relative", "/home/me"), "/home/me/.config/autostart/");
    EXPECT_THROW(autostartFolder(nullptr, nullptr), std::runtime_error);
}

// One entry at most: switching on replaces the one earlier versions wrote, switching off removes both,
// and the state read back is what is on disk, including an entry the desktop switched off.
TEST(AutostartEntry, OnAndOffLeaveAtMostOneEntry) {
    TempDir dir;
    const std::string folder = dir.str() + "/config/autostart/";
    const fs::path entry = folder + "com.dastmoor.Quorandel.desktop";
    const fs::path old = folder + "quorandel.desktop";
    // A folder that does not exist yet reads as off.
    EXPECT_FALSE(autostartEnabled(folder));

    fs::create_directories(folder);
    // An entry under the older file name alone counts as on.
    dir.write("config/autostart/quorandel.desktop",
              "[Desktop Entry]\nType=Application\nName=Quorandel\nExec=/old\n");
    EXPECT_TRUE(autostartEnabled(folder));

    // Enabling writes the given text verbatim under the new name and deletes the older file.
    enableAutostart(folder, "[Desktop Entry]\nExec=/new\n");
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(dir.read("config/autostart/com.dastmoor.Quorandel.desktop"), "[Desktop Entry]\nExec=/new\n");
    EXPECT_TRUE(autostartEnabled(folder));

    // The desktop may leave the file in place and switch it off with either key; each must read
    // back as off.
    for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        dir.write("config/autostart/com.dastmoor.Quorandel.desktop",
                  std::string("[Desktop Entry]\nExec=/new\n") + off + "\n");
        EXPECT_FALSE(autostartEnabled(folder)) << off;
    }
    // Enabling over a switched-off entry rewrites it with the given text, which holds neither key.
    enableAutostart(folder, "[Desktop Entry]\nExec=/new\n");
    EXPECT_TRUE(autostartEnabled(folder));

    // The older file is put back so disabling is seen to remove both names.
    dir.write("config/autostart/quorandel.desktop", "[Desktop Entry]\nExec=/old\n");
    disableAutostart(folder);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(autostartEnabled(folder));
    disableAutostart(folder); // nothing there: nothing to do

    // A missing autostart folder is made.
    const std::string fresh = dir.str() + "/fresh/autostart/";
    enableAutostart(fresh, "[Desktop Entry]\n");
    EXPECT_TRUE(autostartEnabled(fresh));
}

// A folder the user may not write to: both directions say so and leave what is there.
TEST(AutostartEntry, AFolderClosedToTheUserIsReportedAndKeptAsItIs) {
#ifdef _WIN32
    GTEST_SKIP()
        << "a folder is closed to its user here through POSIX permission bits, which Windows does not have";
#endif
    TempDir dir;
    // The temporary folder is opened to everyone so the unprivileged run can reach the autostart
    // folder inside it.
    fs::permissions(dir.path(), fs::perms::all);
    const std::string folder = dir.str() + "/autostart/";
    fs::create_directories(folder);
    dir.write("autostart/quorandel.desktop", "[Desktop Entry]\nExec=/old\n");
    // The folder becomes 0755 and the file 0704, so others may list and read but neither create
    // nor delete entries.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(folder + "quorandel.desktop", fs::perms::owner_all | fs::perms::others_read);
    const std::string outcome = testing::runUnprivileged([&]() -> std::string {
        std::string result;
        // Enabling is tried first, then disabling; each outcome is appended to one string so a
        // single comparison covers both.
        for (const bool enable : {true, false}) {
            try {
                if (enable)
                    enableAutostart(folder, "[Desktop Entry]\n");
                else
                    disableAutostart(folder);
                result += "done;";
            } catch (const std::runtime_error& e) {
                // Only the first 17 characters are kept, enough to tell the write message from the
                // remove message without the path.
                result += std::string(e.what()).substr(0, 17) + ";";
            }
        }
        return result;
    });
    EXPECT_EQ(outcome, "Unable to write t;Unable to remove ;");
    // The failed disable left the older file, and the failed enable made no new one.
    EXPECT_TRUE(fs::exists(folder + "quorandel.desktop"));
    EXPECT_FALSE(fs::exists(folder + "com.dastmoor.Quorandel.desktop"));
}

} // namespace
} // namespace quorandel
