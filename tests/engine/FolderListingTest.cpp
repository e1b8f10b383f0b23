#include "engine/FolderListing.h"

#include "platform/Backend.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorandel {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names(const std::vector<ListedFile>& files) {
    std::vector<std::string> result;
    for (const ListedFile& file : files)
        result.push_back(fs::path(file.path).filename().string());
    std::sort(result.begin(), result.end());
    return result;
}

TEST(FolderListing, ArgumentsAreCheckedMaskFirstWithTheirTexts) {
    testing::TempDir dir;
    dir.write("plain");
    const auto directory = platform::makeDirectory();
    const std::string missing = dir.str() + "/missing";
    const std::string longPath = "/" + std::string(4100, 'a');
    const std::string longName = dir.str() + "/" + std::string(256, 'n');
    const struct {
        std::string folder;
        std::string mask;
        std::string message;
    } cases[] = {
        {missing, "a|b", "Invalid characters in search pattern"},
        {missing, " ", "Invalid characters in search pattern"},
        {missing, "[ab", "'[ab' is an invalid mask at (4)"},
        {longPath, "*.*", "The specified path is too long"},
        {longName, "*.*", "The specified path is too long"},
        {std::string("/tmp\0x", 6), "*.*", "The path format is not supported"},
        {"", "*.*", "Invalid characters in path"},
        {missing, "*.*", "The specified path was not found"},
        {dir.str() + "/plain", "*.*", "The specified path was not found"},
    };
    for (const auto& c : cases) {
        try {
            listMatchingFiles(*directory, c.folder, c.mask, true);
            ADD_FAILURE() << c.message << ": nothing raised";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(FolderListing, ListsHiddenFilesAndLinksToFilesButNoFolders) {
    testing::TempDir dir;
    dir.write(".hidden");
    dir.write("a.txt");
    dir.write("odd \n\xff name\\:x");
    fs::create_directory(dir.path() / "sub");
    dir.write("sub/inner.txt");
    fs::create_directory_symlink(dir.path() / "sub", dir.path() / "linkToSub");
    fs::create_symlink(dir.path() / "a.txt", dir.path() / "linkToFile");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");

    const auto directory = platform::makeDirectory();
    const auto files = listMatchingFiles(*directory, dir.str(), "*.*", true);
    EXPECT_EQ(names(files), (std::vector<std::string>{".hidden", "a.txt", "dangling", "linkToFile",
                                                      "odd \n\xff name\\:x"}));
    for (const ListedFile& file : files)
        EXPECT_EQ(file.path.find("//"), std::string::npos) << file.path;

    // Same paths whether or not the folder ends with its separator; only matching names are kept.
    const auto withSlash = listMatchingFiles(*directory, dir.str() + "/", "*.TXT", false);
    ASSERT_EQ(withSlash.size(), 1u);
    EXPECT_EQ(withSlash[0].path, dir.str() + "/a.txt");
}

TEST(FolderListing, KeepsNanosecondsOfTheLastWriteTime) {
    testing::TempDir dir;
    const auto path = dir.write("a");
    const auto stamp = fs::file_time_type(std::chrono::nanoseconds(1'700'000'000'123'456'789LL));
    fs::last_write_time(path, stamp);
    const auto directory = platform::makeDirectory();
    const auto files = listMatchingFiles(*directory, dir.str(), "*.*", true);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].lastWrite % 1'000'000'000, 123'456'789);
}

TEST(FolderListing, ALargeFolderKeepsEveryNameWithItsTime) {
    testing::TempDir dir;
    constexpr int kFiles = 5000; // enough for the times to be read in parallel
    for (int i = 0; i < kFiles; ++i)
        dir.write("n" + std::to_string(i));
    fs::create_directory(dir.path() / "sub");
    const auto directory = platform::makeDirectory();
    const auto files = listMatchingFiles(*directory, dir.str(), "*.*", true);
    ASSERT_EQ(files.size(), static_cast<std::size_t>(kFiles));
    std::vector<std::string> expected;
    for (int i = 0; i < kFiles; ++i)
        expected.push_back("n" + std::to_string(i));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(files), expected);
    for (const ListedFile& file : files)
        ASSERT_NE(file.lastWrite, 0) << file.path;
}

} // namespace
} // namespace quorandel
