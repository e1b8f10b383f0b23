#include "platform/linux/DataLocation.h"

#include "config/DataFolder.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace quorandel {
namespace {

namespace fs = std::filesystem;
using platform_linux::DataLocation;
using platform_linux::resolveDataLocation;
using testing::TempDir;

TEST(DataLocation, PortableCopyKeepsEverythingBesideTheExecutable) {
    TempDir dir;
    const std::string exe = dir.str() + "/bin/quorandel";
    fs::create_directory(dir.path() / "bin");
    const DataLocation location = resolveDataLocation(exe, "/unused", "/unused");
    EXPECT_EQ(location.dataFolder, dir.str() + "/bin/");
    EXPECT_EQ(location.settingsFile, exe + ".ini");
}

TEST(DataLocation, OtherwiseTheUsersConfigFolderIsCreated) {
    TempDir dir;
    const std::string exe = dir.str() + "/missing/quorandel"; // a folder that cannot be written
    struct Case {
        const char* xdg; // nullptr: unset
        std::string expectedFolder;
    };
    const Case cases[] = {
        {"XDG", dir.str() + "/xdg/quorandel/"},
        {nullptr, dir.str() + "/home/.config/quorandel/"},
        {"", dir.str() + "/home/.config/quorandel/"},
        {"relative/path", dir.str() + "/home/.config/quorandel/"},
    };
    for (const Case& c : cases) {
        const std::string xdg =
            c.xdg && std::string(c.xdg) == "XDG" ? dir.str() + "/xdg" : (c.xdg ? c.xdg : "");
        const DataLocation location =
            resolveDataLocation(exe, c.xdg ? xdg.c_str() : nullptr, (dir.str() + "/home").c_str());
        EXPECT_EQ(location.dataFolder, c.expectedFolder);
        EXPECT_EQ(location.settingsFile, c.expectedFolder + "quorandel.ini");
        EXPECT_TRUE(fs::is_directory(c.expectedFolder));
    }
}

TEST(DataLocation, ThisProcessUsesItsOwnExecutable) {
    const std::string oldFolder = dataFolderPath();
    const std::string oldSettings = settingsFilePath();
    platform_linux::applyDataLocation();
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    // The build folder is writable, so this is the portable case.
    EXPECT_EQ(dataFolderPath(), fs::path(exe).parent_path().string() + "/");
    EXPECT_EQ(settingsFilePath(), exe + ".ini");
    setDataFolderPath(oldFolder);
    setSettingsFilePath(oldSettings);
}

} // namespace
} // namespace quorandel
