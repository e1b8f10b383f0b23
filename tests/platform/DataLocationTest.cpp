// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DataLocation.h"

#include "config/DataFolder.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace quorandel {
namespace {

namespace fs = std::filesystem;
using platform_linux::DataLocation;
using platform_linux::resolveDataLocation;
using testing::TempDir;

// The names of every entry of a folder, for "nothing was created or moved".
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorting makes two listings comparable whatever order the directory iteration yields them in,
    // so equality means the same set of names.
    std::sort(names.begin(), names.end());
    return names;
}

// A settings file named after the executable plus ".ini" makes its folder the data folder,
// whatever that file is, even a link whose target does not exist.
TEST(DataLocation, ASettingsFileBesideTheExecutableMakesAPortableCopy) {
    TempDir dir;
    fs::create_directory(dir.path() / "bin");
    const std::string exe = dir.str() + "/bin/quorandel";
    struct Case {
        const char* name;
        void (*make)(const std::string& settings);
    };
    const Case cases[] = {
        {"an empty file", [](const std::string& settings) { std::ofstream(settings).flush(); }},
        {"a link to a file elsewhere",
         [](const std::string& settings) {
             std::ofstream(settings + ".target").flush();
             fs::create_symlink(settings + ".target", settings);
         }},
        {"a link that leads nowhere yet",
         [](const std::string& settings) { fs::create_symlink(settings + ".missing", settings); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case made; for a link, fs::remove deletes the link itself and
        // leaves its target in place.
        fs::remove(exe + ".ini");
        c.make(exe + ".ini");
        // The arguments are the executable path, the XDG config folder (null when unset) and the
        // home folder; the temporaries behind c_str() live until the call returns.
        const DataLocation location = resolveDataLocation(exe, (dir.str() + "/xdg").c_str(), "/unused");
        // For dir/bin/quorandel the data folder is dir/bin/, with its trailing slash, and the
        // settings file is dir/bin/quorandel.ini.
        EXPECT_EQ(location.dataFolder, dir.str() + "/bin/");
        EXPECT_EQ(location.settingsFile, exe + ".ini");
        // The portable case leaves the XDG folder uncreated.
        EXPECT_FALSE(fs::exists(dir.path() / "xdg"));
    }
}

TEST(DataLocation, OtherwiseTheUsersConfigFolderIsCreated) {
    TempDir dir;
    // A writable folder is no portable copy: a build folder is writable, and deleting it must not
    // delete anyone's watchers. The watchers an earlier copy left there stay where they are.
    fs::create_directory(dir.path() / "build");
    const std::string exe = dir.str() + "/build/quorandel";
    std::ofstream(exe).flush();
    std::ofstream(dir.str() + "/build/old-1.qd.ini") << "[FolderInfo]\n";
    // Snapshot of the build folder, compared at the end to show resolving neither adds, moves nor
    // deletes anything there.
    const auto before = entries(dir.path() / "build");
    struct Case {
        std::optional<std::string> xdg; // nullopt: unset
        std::string expectedFolder;
    };
    // An unset, empty or relative XDG value is not used; each falls back to
    // <home>/.config/quorandel/, while an absolute one gives <xdg>/quorandel/.
    const Case cases[] = {
        {dir.str() + "/xdg", dir.str() + "/xdg/quorandel/"},
        {std::nullopt, dir.str() + "/home/.config/quorandel/"},
        {"", dir.str() + "/home/.config/quorandel/"},
        {"relative/path", dir.str() + "/home/.config/quorandel/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("(unset)"));
        const DataLocation location =
            resolveDataLocation(exe, c.xdg ? c.xdg->c_str() : nullptr, (dir.str() + "/home").c_str());
        EXPECT_EQ(location.dataFolder, c.expectedFolder);
        EXPECT_EQ(location.settingsFile, c.expectedFolder + "quorandel.ini");
        EXPECT_TRUE(fs::is_directory(c.expectedFolder));
        // The folder is created but left empty: no settings file is written into it.
        EXPECT_TRUE(fs::is_empty(c.expectedFolder));
    }
    EXPECT_EQ(entries(dir.path() / "build"), before);
}

TEST(DataLocation, WithoutAHomeThereIsNoFolder) {
    // With neither an XDG folder nor a home folder there is nothing to build a path from, so
    // resolving throws.
    EXPECT_THROW(resolveDataLocation("/nowhere/quorandel", nullptr, nullptr), std::runtime_error);
}

// An installed copy has its manual page in <prefix>/share/man/man1/; a build folder has none.
TEST(DataLocation, TheManualPageCountsOnlyBesideTheExecutablesPrefix) {
    TempDir dir;
    // Decoys: a man1 folder under the executable's own folder, and a folder, not a file, named
    // quorandel.1 under the right prefix.
    for (const char* folder : {"prefix/bin/share/man/man1", "prefix/share/man/man1/quorandel.1"})
        fs::create_directories(dir.at(folder));
    const std::string exe = dir.write("prefix/bin/quorandel");
    EXPECT_FALSE(platform_linux::manualPageInstalled(exe));
    // A page under bin/share and a page with an extra suffix under the prefix still do not count.
    dir.write("prefix/bin/share/man/man1/quorandel.1.gz");
    dir.write("prefix/share/man/man1/quorandel.1.gz.bak");
    EXPECT_FALSE(platform_linux::manualPageInstalled(exe));
    // With the executable in <prefix>/bin, either the compressed or the plain page in
    // <prefix>/share/man/man1 counts.
    for (const char* page : {"quorandel.1.gz", "quorandel.1"}) {
        TempDir installed;
        for (const char* folder : {"usr/bin", "usr/share/man/man1"})
            fs::create_directories(installed.at(folder));
        const std::string installedExe = installed.write("usr/bin/quorandel");
        installed.write(std::string("usr/share/man/man1/") + page);
        EXPECT_TRUE(platform_linux::manualPageInstalled(installedExe)) << page;
    }
    // A bare name with no folder has no prefix to look under.
    EXPECT_FALSE(platform_linux::manualPageInstalled("quorandel"));
}

TEST(DataLocation, ThisProcessUsesItsOwnExecutable) {
    TempDir dir;
    const std::string oldFolder = dataFolderPath();
    const std::string oldSettings = settingsFilePath();
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // getenv's pointer may not survive the setenv below, so the old value is copied before the
    // variable is changed.
    const std::optional<std::string> savedXdg = oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", dir.str().c_str(), 1);
    // The data location is resolved from this test program's own executable and the environment,
    // then applied to the global folder and settings paths.
    platform_linux::applyDataLocation();
    // The test program has no settings file beside it.
    EXPECT_EQ(dataFolderPath(), dir.str() + "/quorandel/");
    EXPECT_EQ(settingsFilePath(), dir.str() + "/quorandel/quorandel.ini");
    // Restores the environment and the global paths so later tests see what they had before.
    if (savedXdg)
        ::setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    setDataFolderPath(oldFolder);
    setSettingsFilePath(oldSettings);
}

} // namespace
} // namespace quorandel
