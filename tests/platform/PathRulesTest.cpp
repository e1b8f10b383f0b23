#include "platform/PathRules.h"

#include <gtest/gtest.h>
#include <string>

namespace quorandel {
namespace {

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

} // namespace
} // namespace quorandel
