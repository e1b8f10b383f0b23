// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PathRules.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <ios>
#include <string>

namespace quorandel {
namespace {

#ifndef _WIN32

// Linux: "/" alone separates names and roots absolute paths; a backslash or a colon is part of a name.
TEST(PathRules, OnlyTheSlashSeparatesAndRoots) {
    const struct {
        std::string path;
        std::string root;
        std::size_t lastSeparator;
        std::string withSeparator;
    } cases[] = {
        {"", "", std::string::npos, ""},
        {"/", "/", 0, "/"},
        {"/data/in", "/", 5, "/data/in/"},
        {"/data/in/", "/", 8, "/data/in/"},
        {"/data//", "/", 6, "/data//"},
        {"data/in", "", 4, "data/in/"},
        {" /data", "", 1, " /data/"},
        {"C:\\data\\in", "", std::string::npos, "C:\\data\\in/"},
        {"\\\\server\\share", "", std::string::npos, "\\\\server\\share/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::pathRoot(c.path), c.root) << c.path;
        EXPECT_EQ(platform::lastPathSeparator(c.path), c.lastSeparator) << c.path;
        EXPECT_EQ(platform::withTrailingSeparator(c.path), c.withSeparator) << c.path;
    }
    EXPECT_TRUE(platform::isPathSeparator('/'));
    EXPECT_FALSE(platform::isPathSeparator('\\'));
    EXPECT_FALSE(platform::isPathSeparator(':'));
}

// A whole path holds fewer than PATH_MAX (4096) bytes, one name at most NAME_MAX (255).
TEST(PathRules, LimitsAreLinuxsOwnAtTheirEdges) {
    const std::string name255(255, 'n');
    // A path of short names, so that only its whole length counts.
    const auto pathOf = [](std::size_t size) {
        std::string path;
        while (path.size() < size)
            path += "/" + std::string(99, 'a');
        return path.substr(0, size);
    };
    const struct {
        std::string path;
        bool tooLong;
    } cases[] = {
        {pathOf(4095), false},
        {pathOf(4096), true},
        {std::string(4095, '/'), false},
        {std::string(4096, '/'), true},
        {"/data/" + name255, false},
        {"/data/" + name255 + "n", true},
        {"/data/" + name255 + "/" + name255, false},
        {name255 + "/", false},
        {name255.substr(100) + "\\" + name255.substr(155), true}, // a backslash does not end a name
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::exceedsPathLimits(c.path), c.tooLong) << c.path.size();
}

// A medium, device, server or mount that is gone is the drive's absence; a missing folder, a refusal or a
// broken disk are not, nor is any code outside errno's.
TEST(PathRules, TheDriveIsOfflineWhenItsDeviceOrServerIsGone) {
    for (const int code : {ENODEV, ENXIO, ENOMEDIUM, ESTALE, EHOSTDOWN, EHOSTUNREACH, ENOTCONN})
        EXPECT_TRUE(platform::meansDriveOffline({code, std::generic_category()})) << code;
    for (const int code : {0, ENOENT, ENOTDIR, EACCES, EIO, ELOOP, ENOSPC})
        EXPECT_FALSE(platform::meansDriveOffline({code, std::generic_category()})) << code;
    EXPECT_FALSE(platform::meansDriveOffline({ENODEV, std::iostream_category()}));
}

#else

// Windows: "\" and "/" both separate; a root is a drive, a share, or the current drive's root.
TEST(PathRules, DrivesSharesAndBothSlashesRoot) {
    const struct {
        std::string path;
        std::string root;
        std::size_t lastSeparator;
        std::string withSeparator;
    } cases[] = {
        {"", "", std::string::npos, ""},
        {"C:\\", "C:\\", 2, "C:\\"},
        {"C:\\data\\in", "C:\\", 7, "C:\\data\\in\\"},
        {"c:/data/in/", "c:/", 10, "c:/data/in/"},
        {"C:data", "C:", std::string::npos, "C:data\\"},
        {"\\\\server\\share\\in", "\\\\server\\share", 14, "\\\\server\\share\\in\\"},
        {"//server/share", "//server/share", 8, "//server/share\\"},
        {"\\\\server", "", 1, "\\\\server\\"},
        {"\\\\server\\", "", 8, "\\\\server\\"},
        {"\\data", "\\", 0, "\\data\\"},
        {"data\\in", "", 4, "data\\in\\"},
        {" C:\\data", "", 3, " C:\\data\\"},
        {"\\\\?\\C:\\x", "\\\\?\\C:\\", 6, "\\\\?\\C:\\x\\"},
        {"\\\\?\\UNC\\srv\\sh\\x", "\\\\?\\UNC\\srv\\sh", 14, "\\\\?\\UNC\\srv\\sh\\x\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::pathRoot(c.path), c.root) << c.path;
        EXPECT_EQ(platform::lastPathSeparator(c.path), c.lastSeparator) << c.path;
        EXPECT_EQ(platform::withTrailingSeparator(c.path), c.withSeparator) << c.path;
    }
    EXPECT_TRUE(platform::isPathSeparator('/'));
    EXPECT_TRUE(platform::isPathSeparator('\\'));
    EXPECT_FALSE(platform::isPathSeparator(':'));
}

// Fewer than MAX_PATH (260) characters unless the path has the extended-length prefix; a name at most
// 255 characters either way. Characters are UTF-16 units, not bytes.
TEST(PathRules, LimitsAreWindowsOwnAtTheirEdges) {
    const std::string name255(255, 'n');
    const std::string e = "\xc3\xa9";             // one unit, two bytes
    const std::string smile = "\xf0\x9f\x98\x80"; // two units, four bytes
    std::string accented;
    for (int i = 0; i < 255; ++i)
        accented += e;
    const struct {
        std::string path;
        bool tooLong;
    } cases[] = {
        {"C:\\" + std::string(256, 'a'), true},
        {"C:\\" + std::string(100, 'a') + "\\" + std::string(155, 'b'), false}, // 259
        {"C:\\" + std::string(100, 'a') + "\\" + std::string(156, 'b'), true},  // 260
        {"C:\\" + std::string(100, 'a') + "\\" + accented.substr(0, 2 * 155), false},
        {"C:\\" + smile + std::string(253, 'a'), false}, // 258
        {"C:\\" + smile + std::string(254, 'a'), true},  // 259 units but a 256-unit name
        {"\\\\?\\C:\\" + std::string(200, 'a') + "\\" + name255, false},
        {"\\\\?\\C:\\" + name255 + "n", true},
        {"\\\\?\\C:\\" + accented, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::exceedsPathLimits(c.path), c.tooLong) << c.path.size();
}

#endif

} // namespace
} // namespace quorandel
