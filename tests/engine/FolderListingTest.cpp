// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderListing.h"

#include "platform/Backend.h"
#include "platform/PathRules.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorandel {
namespace {

namespace fs = std::filesystem;

// Reduces each listed path to its last component through its native form, then sorts the names, so
// the comparisons do not depend on the order the listing returns.
std::vector<std::string> names(const std::vector<ListedFile>& files) {
    std::vector<std::string> result;
    for (const ListedFile& file : files)
        result.push_back(platform::textPath(platform::nativePath(file.path).filename()));
    std::sort(result.begin(), result.end());
    return result;
}

// Every case names a folder that cannot be listed, so the expected text shows which check ran
// first. The first three cases pair a missing folder with a bad mask and still expect the mask's
// text, which puts the mask check ahead of the folder check.
TEST(FolderListing, ArgumentsAreCheckedMaskFirstWithTheirTexts) {
    testing::TempDir dir;
    dir.write("plain");
    const auto directory = platform::makeDirectory();
    const std::string missing = dir.str() + "/missing";
    // One separator and 4100 letters make a path of 4101 characters. The next case keeps the
    // folder short but gives a single component 256 characters.
    const std::string longPath = "/" + std::string(4100, 'a');
    const std::string longName = dir.str() + "/" + std::string(256, 'n');
    // The six-character string keeps its embedded NUL, which a plain literal passed as a C string
    // would cut off.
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
    // ADD_FAILURE does not stop the test, so a call that raises nothing fails only its own case
    // and the remaining cases still run.
    for (const auto& c : cases) {
        try {
            listMatchingFiles(*directory, c.folder, c.mask, true);
            ADD_FAILURE() << c.message << ": nothing raised";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// The folder holds a hidden name, a plain file, a subfolder with a file of its own, and an oddly
// named file. Only top-level files may come back: neither the subfolder nor anything inside it.
TEST(FolderListing, ListsHiddenFilesAndLinksToFilesButNoFolders) {
    testing::TempDir dir;
    dir.write(".hidden");
    dir.write("a.txt");
    fs::create_directory(dir.path() / "sub");
    dir.write("sub/inner.txt");
#ifdef _WIN32
    // A name as odd as Windows allows; hidden and system files by their attributes. Links need a
    // privilege there.
    const std::string odd = "odd \xe2\x98\x83 name;x";
    std::ofstream(platform::nativePath(dir.str() + "\\" + odd)) << "";
    // A leading dot hides nothing on Windows, so the hidden and system attributes are set to check
    // that such files are still listed.
    SetFileAttributesW((dir.path() / ".hidden").wstring().c_str(),
                       FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    const std::vector<std::string> expected{".hidden", "a.txt", odd};
#else
    // The name holds a newline, a raw high byte, a backslash and a colon, all of which a POSIX
    // file name may contain.
    const std::string odd = "odd \n\xff name\\:x";
    dir.write(odd);
    // The link to a folder must be left out like the folder itself, while the link to a file and
    // the link to a missing target are both listed.
    fs::create_directory_symlink(dir.path() / "sub", dir.path() / "linkToSub");
    fs::create_symlink(dir.path() / "a.txt", dir.path() / "linkToFile");
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
    const std::vector<std::string> expected{".hidden", "a.txt", "dangling", "linkToFile", odd};
#endif

    const auto directory = platform::makeDirectory();
    const auto files = listMatchingFiles(*directory, dir.str(), "*.*", true);
    // expected is already in sorted order, as names returns it.
    EXPECT_EQ(names(files), expected);
    // Joining the folder and a name must not double the separator.
    for (const ListedFile& file : files)
        EXPECT_EQ(file.path.find("//"), std::string::npos) << file.path;

    // Same paths whether or not the folder ends with its separator; only matching names are kept.
    const auto withSlash =
        listMatchingFiles(*directory, platform::withTrailingSeparator(dir.str()), "*.TXT", false);
    // The folder already ends in its separator and the mask is upper case. Only a.txt comes back,
    // so this call matches the extension regardless of case and still adds no second separator.
    ASSERT_EQ(withSlash.size(), 1u);
    EXPECT_EQ(withSlash[0].path, platform::withTrailingSeparator(dir.str()) + "a.txt");
}

// The last-write time is set to 1'700'000'000 seconds and 123'456'789 nanoseconds. The fraction of
// a second must survive the listing, down to the platform's resolution.
TEST(FolderListing, KeepsNanosecondsOfTheLastWriteTime) {
    testing::TempDir dir;
    const auto path = dir.write("a");
#ifdef _WIN32
    // The standard library sets whole seconds there: the system's own call keeps what FILETIME holds.
    const auto ticks =
        static_cast<unsigned long long>(1'700'000'000'123'456'789LL / 100 + 116444736000000000LL);
    // The nanoseconds are cut to 100-nanosecond ticks and offset by the constant, then split into
    // the low and high 32 bits that FILETIME stores separately.
    const FILETIME stamp{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // The file is opened with only the right to write attributes, which SetFileTime requires to
    // change the last-write stamp.
    const HANDLE file = CreateFileW(fs::path(path).wstring().c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Only the last-write argument is given; the null pointers leave the creation and access times
    // as they are.
    SetFileTime(file, nullptr, nullptr, &stamp);
    CloseHandle(file);
#else
    const auto stamp = fs::file_time_type(std::chrono::nanoseconds(1'700'000'000'123'456'789LL));
    fs::last_write_time(path, stamp);
#endif
    const auto directory = platform::makeDirectory();
    const auto files = listMatchingFiles(*directory, dir.str(), "*.*", true);
    ASSERT_EQ(files.size(), 1u);
#ifdef _WIN32
    constexpr long long kResolutionNs = 100; // FILETIME
#else
    constexpr long long kResolutionNs = 1;
#endif
    // Only the part below one second is compared. On Windows, 123'456'789 % 100 is 89, so
    // 123'456'700 is expected; elsewhere the remainder by 1 is 0, so all nine digits must match.
    EXPECT_EQ(files[0].lastWrite % 1'000'000'000, 123'456'789 - 123'456'789 % kResolutionNs);
}

// Writes 5000 files and one subfolder, then requires every file exactly once, the subfolder left
// out, and a non-zero write time on each file.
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
