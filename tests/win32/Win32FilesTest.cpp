// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderListing.h"
#include "pipeline/FileUnlock.h"
#include "pipeline/FolderProblem.h"
#include "platform/PathRules.h"
#include "platform/win32/DataLocation.h"
#include "platform/win32/NetworkFolder.h"
#include "platform/win32/ShareModeProbe.h"
#include "platform/win32/SystemMessage.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32ChangeNotification.h"
#include "platform/win32/Win32Directory.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32FileSync.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tests/win32/Win32Programs.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <windows.h>

namespace quorandel {
namespace {

namespace fs = std::filesystem;
using platform_win32::wide;

// Folders and files named in Cyrillic, CJK and emoji: every path passes as UTF-16.
const std::string kCyrillic = "\xd0\x9f\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0";
const std::string kCjk = "\xe5\x86\x99\xe7\x9c\x9f";
const std::string kEmoji = "\xf0\x9f\x93\xb7";

void writeFile(const std::string& path, const std::string& content = "x") {
    std::ofstream(platform::nativePath(path), std::ios::binary) << content;
}

TEST(Win32Paths, TextAndPathsRoundTripThroughUtf16) {
    for (const std::string& text : {kCyrillic, kCjk, kEmoji, std::string("\xed\xa0\x80 lone surrogate")})
        EXPECT_EQ(platform_win32::narrow(platform_win32::wide(text)), text);
    EXPECT_EQ(platform_win32::wide("bad \xff byte"), L"bad \uFFFD byte");
    EXPECT_EQ(platform::textPath(platform::nativePath("C:\\" + kEmoji)), "C:\\" + kEmoji);
}

TEST(Win32Directory, ListsUnicodeNamesWithTheirTimesAndNoFolders) {
    testing::TempDir dir;
    const std::string folder = dir.at(kCyrillic + " " + kEmoji);
    fs::create_directories(platform::nativePath(folder) / "sub");
    writeFile(testing::joinPath(folder, kCjk + ".txt"));
    writeFile(testing::joinPath(folder, "plain.TXT"));
    writeFile(testing::joinPath(folder, "other.bin"));
    platform_win32::Win32Directory directory;
    const auto files = listMatchingFiles(directory, folder, "*.txt", true);
    std::set<std::string> paths;
    for (const auto& file : files) {
        paths.insert(file.path);
        EXPECT_GT(file.lastWrite, 1'600'000'000'000'000'000LL) << file.path;
    }
    EXPECT_EQ(paths, (std::set<std::string>{testing::joinPath(folder, kCjk + ".txt"),
                                            testing::joinPath(folder, "plain.TXT")}));
    EXPECT_TRUE(directory.isDirectory(folder));
    EXPECT_FALSE(directory.isDirectory(testing::joinPath(folder, "plain.TXT")));
    const auto final = directory.finalPath(folder);
    ASSERT_TRUE(final);
    EXPECT_EQ(platform::lastPathSeparator(*final), final->size() - (kCyrillic + " " + kEmoji).size() - 1)
        << *final;
    // One entry, as the listing has it.
    const auto one = directory.entry(folder, kCjk + ".txt", true);
    ASSERT_TRUE(one);
    ASSERT_TRUE(one->has_value());
    EXPECT_EQ((*one)->name, kCjk + ".txt");
    EXPECT_FALSE((*one)->directory);
    EXPECT_GT((*one)->lastWriteNs, 1'600'000'000'000'000'000LL);
    const auto none = directory.entry(folder, "absent.txt", true);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
    EXPECT_FALSE(directory.entry(dir.at("missing"), "a.txt", false));
    const auto missing = directory.list(
        dir.at("missing"), [](std::string_view) { return true; }, false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

// Windows' codes keep their value and text, compare as the portable conditions the core asks about, and
// give a watcher's row its mark: a drive, medium or share that is not there is the drive offline, a
// missing folder under one that is there is the path not found.
TEST(Win32Errors, ClassifyFoldersByTheirCode) {
    const struct {
        DWORD code;
        LoadError mark;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, LoadError::LE_PATH},    {ERROR_PATH_NOT_FOUND, LoadError::LE_PATH},
        {ERROR_DIRECTORY, LoadError::LE_PATH},         {ERROR_INVALID_DRIVE, LoadError::LE_DRIVE},
        {ERROR_NOT_READY, LoadError::LE_DRIVE},        {ERROR_BAD_NETPATH, LoadError::LE_DRIVE},
        {ERROR_BAD_NET_NAME, LoadError::LE_DRIVE},     {ERROR_NETNAME_DELETED, LoadError::LE_DRIVE},
        {ERROR_ACCESS_DENIED, LoadError::LE_OTHER},    {ERROR_SHARING_VIOLATION, LoadError::LE_OTHER},
        {ERROR_NOT_ENOUGH_MEMORY, LoadError::LE_OTHER}};
    for (const auto& c : cases) {
        const std::error_code error = platform_win32::win32Error(c.code);
        EXPECT_EQ(folderProblem(error), c.mark) << c.code;
        EXPECT_EQ(error.value(), static_cast<int>(c.code));
        EXPECT_EQ(error.message(), platform_win32::systemMessage(c.code));
        // Whatever only asks whether something is there finds a drive that is not there missing too.
        EXPECT_EQ(error == std::errc::no_such_file_or_directory, c.mark == LoadError::LE_DRIVE ||
                                                                     c.code == ERROR_FILE_NOT_FOUND ||
                                                                     c.code == ERROR_PATH_NOT_FOUND)
            << c.code;
    }

    // Listed for real: a folder missing on a drive that is there, and one on a drive letter that is not.
    testing::TempDir dir;
    platform_win32::Win32Directory directory;
    const auto all = [](std::string_view) { return true; };
    const auto missing = directory.list(dir.at("missing\\deeper"), all, false);
    ASSERT_FALSE(missing);
    EXPECT_EQ(folderProblem(missing.error()), LoadError::LE_PATH);
    const DWORD drives = GetLogicalDrives();
    char letter = 'Z';
    while (letter > 'D' && (drives & (1u << (letter - 'A'))) != 0)
        --letter;
    ASSERT_GT(letter, 'D') << "every drive letter is taken";
    const auto offline = directory.list(std::string(1, letter) + ":\\photos", all, false);
    ASSERT_FALSE(offline);
    EXPECT_EQ(folderProblem(offline.error()), LoadError::LE_DRIVE) << offline.error().value();
}

TEST(Win32ChangeNotification, ReportsTheNamesOfChangesInAUnicodeFolderAndStopsAtOnce) {
    testing::TempDir dir;
    const std::string folder = dir.at(kCjk);
    fs::create_directories(platform::nativePath(folder) / "sub");
    platform_win32::Win32ChangeNotification notification;
    ASSERT_TRUE(notification.arm(folder));
    EXPECT_EQ(notification.takeChangedNames(), std::nullopt); // a fresh watch knows nothing yet
    EXPECT_EQ(notification.wait(std::chrono::milliseconds(50)), platform::ChangeWait::TimedOut);
    writeFile(testing::joinPath(folder, kEmoji + ".jpg"));
    std::set<std::string> names;
    ASSERT_TRUE(testing::waitFor([&] {
        if (notification.wait(std::chrono::milliseconds(200)) != platform::ChangeWait::Changed)
            return names.count(kEmoji + ".jpg") != 0;
        for (auto& name : notification.takeChangedNames().value_or(std::vector<std::string>{}))
            names.insert(name);
        return names.count(kEmoji + ".jpg") != 0;
    }));
    notification.forgetChangedNames();
    EXPECT_EQ(notification.takeChangedNames(), std::nullopt);

    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        notification.stop();
    });
    EXPECT_EQ(notification.wait(std::nullopt), platform::ChangeWait::Stopped);
    stopper.join();
    EXPECT_TRUE(notification.stopRequested());
    EXPECT_FALSE(notification.arm(dir.at("missing")));
    EXPECT_EQ(notification.fileSystem(), 0u);
}

// The volume an armed folder lies on tells a drive swapped under the folder; a local folder is not
// polled, a share (or a drive mapped to one) is.
TEST(Win32ChangeNotification, TellsTheVolumeAndPollsOnlyShares) {
    testing::TempDir dir;
    const std::string folder = dir.at("watched");
    fs::create_directories(platform::nativePath(folder));
    platform_win32::Win32ChangeNotificationFactory factory;
    factory.setPollInterval(std::chrono::milliseconds(300));
    const auto notification = factory.create();
    EXPECT_EQ(notification->fileSystem(), 0u);
    ASSERT_TRUE(notification->arm(folder));
    EXPECT_NE(notification->fileSystem(), 0u);
    EXPECT_EQ(notification->pollInterval(), std::nullopt);
    EXPECT_EQ(notification->wait(std::chrono::milliseconds(600)), platform::ChangeWait::TimedOut);
    notification->disarm();
    EXPECT_EQ(notification->fileSystem(), 0u);

    for (const char* share : {"\\\\server\\share\\in", "//server/share", "\\\\?\\UNC\\server\\share\\in"})
        EXPECT_TRUE(platform_win32::isNetworkFolder(share)) << share;
    for (const std::string& local : {folder, "\\\\?\\" + folder, std::string("relative")})
        EXPECT_FALSE(platform_win32::isNetworkFolder(local)) << local;
}

// Other machines' changes to a share raise no event: a folder on a network drive wakes every poll interval
// with its names unknown, so the whole folder is compared. Wine shows a drive as a network one where its
// prefix says so (tools/test-windows.sh makes N: one).
TEST(Win32ChangeNotification, AFolderOnANetworkDriveIsComparedEveryPollInterval) {
    std::string root;
    for (char letter = 'C'; letter <= 'Z' && root.empty(); ++letter)
        if (const std::string candidate = std::string(1, letter) + ":\\";
            GetDriveTypeW(wide(candidate).c_str()) == DRIVE_REMOTE)
            root = candidate;
    if (root.empty())
        GTEST_SKIP() << "no network drive here";
    const std::string folder = root + "quorandel-polled-" + std::to_string(GetCurrentProcessId());
    fs::create_directories(platform::nativePath(folder));
    EXPECT_TRUE(platform_win32::isNetworkFolder(folder));
    platform_win32::Win32ChangeNotificationFactory factory;
    factory.setPollInterval(std::chrono::milliseconds(200));
    {
        const auto notification = factory.create();
        ASSERT_TRUE(notification->arm(folder));
        EXPECT_EQ(notification->pollInterval(), std::chrono::milliseconds(200));
        EXPECT_EQ(notification->takeChangedNames(), std::nullopt);
        EXPECT_EQ(notification->takeChangedNames(), std::vector<std::string>{}); // known from here on
        EXPECT_EQ(notification->wait(std::chrono::seconds(30)), platform::ChangeWait::Changed);
        EXPECT_EQ(notification->takeChangedNames(), std::nullopt);
        EXPECT_EQ(notification->wait(std::nullopt), platform::ChangeWait::Changed);
    }
    factory.setPollInterval(std::chrono::milliseconds(0)); // never: events only
    const auto eventsOnly = factory.create();
    ASSERT_TRUE(eventsOnly->arm(folder));
    EXPECT_EQ(eventsOnly->pollInterval(), std::nullopt);
    EXPECT_EQ(eventsOnly->wait(std::chrono::milliseconds(400)), platform::ChangeWait::TimedOut);
    eventsOnly->disarm();
    std::error_code ignored;
    fs::remove_all(platform::nativePath(folder), ignored);
}

// Locked while the writer shares no reading; a writer that shares reading (a log being appended) is not
// seen by the share-mode probe, as on Windows.
TEST(ShareModeProbe, AFileIsLockedWhileItsWriterSharesNoReading) {
    testing::TempDir dir;
    const std::string path = dir.at(kCyrillic + ".bin");
    writeFile(path);
    platform_win32::ShareModeProbe probe;
    EXPECT_FALSE(probe.isLocked(path));
    {
        const platform_win32::UniqueHandle writer(
            CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(writer);
        EXPECT_TRUE(probe.isLocked(path));
        EXPECT_TRUE(probe.exists(path));
    }
    EXPECT_FALSE(probe.isLocked(path));
    EXPECT_TRUE(probe.exists(path));
    EXPECT_FALSE(probe.exists(dir.at("gone")));
}

// The test program that holds a file without sharing it, in a process of its own, until a release file
// appears; with growEveryMs it keeps appending to it.
class HeldFile {
public:
    HeldFile(const std::string& path, const std::string& release, int growEveryMs) : release_(release) {
        std::wstring line = L"\"" + wide(testing::holdFileProgram()) + L"\" \"" + wide(path) + L"\" \"" +
                            wide(release) + L"\" 120000";
        if (growEveryMs > 0)
            line += L" " + std::to_wstring(growEveryMs);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                           &started)) {
            CloseHandle(started.hThread);
            process_.reset(started.hProcess);
        }
    }
    ~HeldFile() {
        writeFile(release_);
        if (process_)
            WaitForSingleObject(process_.get(), 30000);
    }
    bool started() const { return static_cast<bool>(process_); }

private:
    std::string release_;
    platform_win32::UniqueHandle process_;
};

// The limit counts from the writer's last change: a file that keeps growing under a writer that shares
// nothing is still being written, one whose writer only holds it is held idle, and either runs at once
// when let go.
TEST(ShareModeProbe, TellsAGrowingFileFromOneThatIsOnlyHeld) {
    testing::TempDir dir;
    platform_win32::ShareModeProbe probe;
    for (const int growEveryMs : {100, 0}) {
        SCOPED_TRACE(growEveryMs);
        const std::string path = dir.at(kCjk + std::to_string(growEveryMs) + ".bin");
        const std::string release = dir.at("release" + std::to_string(growEveryMs));
        writeFile(path);
        {
            HeldFile held(path, release, growEveryMs);
            ASSERT_TRUE(held.started());
            ASSERT_TRUE(testing::waitFor([&] { return probe.isLocked(path); }));
            const auto before = probe.stamp(path);
            EXPECT_GE(before.size, 1);
            const auto waited = waitForFileUnlock(path, 1000, probe);
            EXPECT_EQ(waited, growEveryMs > 0 ? UnlockWait::StillWriting : UnlockWait::HeldIdle);
            if (growEveryMs > 0)
                EXPECT_GT(probe.stamp(path).size, before.size);
            else
                EXPECT_EQ(probe.stamp(path), before);
        }
        EXPECT_EQ(waitForFileUnlock(path, 1000, probe), UnlockWait::Unlocked);
    }
    EXPECT_EQ(probe.stamp(dir.at("gone")), platform::FileLocks::Stamp{});
}

TEST(Win32FileSync, ReplacesInOneStepKeepsAttributesAndRefusesReadOnly) {
    testing::TempDir dir;
    platform_win32::Win32FileSync sync;
    const std::string target = dir.at(kEmoji + ".ini");
    const std::string fresh = dir.at("fresh.tmp");
    writeFile(fresh, "new");
    ASSERT_TRUE(sync.syncFile(fresh));
    ASSERT_TRUE(sync.replace(fresh, target)); // no file there yet
    EXPECT_EQ(GetFileAttributesW(wide(fresh).c_str()), INVALID_FILE_ATTRIBUTES);
    SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_HIDDEN);
    writeFile(fresh, "newer");
    ASSERT_TRUE(sync.replace(fresh, target));
    EXPECT_NE(GetFileAttributesW(wide(target).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(GetFileAttributesW(wide(fresh).c_str()), INVALID_FILE_ATTRIBUTES);

    SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_READONLY);
    writeFile(fresh, "refused");
    const auto refused = sync.replace(fresh, target);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), std::errc::permission_denied);
    SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
    std::ifstream in(platform::nativePath(target));
    std::string content;
    in >> content;
    EXPECT_EQ(content, "newer");
}

TEST(Win32DataLocation, TheExecutablesFolderOnlyWhenItHoldsItsSettings) {
    testing::TempDir dir;
    const std::string bin = dir.at(kCyrillic);
    fs::create_directories(platform::nativePath(bin));
    const std::string exe = testing::joinPath(bin, "quorandel.exe");
    const std::string appData = dir.at("AppData");
    fs::create_directories(platform::nativePath(appData));

    const auto roaming = platform_win32::resolveDataLocation(exe, appData);
    EXPECT_EQ(roaming.dataFolder, testing::joinPath(appData, "Quorandel\\"));
    EXPECT_EQ(roaming.settingsFile, testing::joinPath(appData, "Quorandel\\quorandel.ini"));
    EXPECT_TRUE(fs::is_directory(platform::nativePath(roaming.dataFolder)));

    writeFile(exe + ".ini", "");
    const auto portable = platform_win32::resolveDataLocation(exe, appData);
    EXPECT_EQ(portable.dataFolder, bin + "\\");
    EXPECT_EQ(portable.settingsFile, exe + ".ini");
    EXPECT_THROW(platform_win32::resolveDataLocation(testing::joinPath(dir.at("other"), "q.exe"), ""),
                 std::runtime_error);
}

} // namespace
} // namespace quorandel
