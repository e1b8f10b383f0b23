// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileChangesMonitor.h"
#include "platform/PathRules.h"
#include "tests/support/EngineHarness.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorandel {
namespace {

using Files = std::vector<std::string>;

// Real watches that claim to lie on the file system the test names. A swap makes the watch end as an
// unmount or a mount over the folder ends it, at the next event; the re-arm then finds the new one.
class SwappingNotifications final : public platform::ChangeNotificationFactory {
public:
    std::atomic<std::uint64_t> fileSystem{1};
    std::atomic<bool> endWatch{false};

    std::unique_ptr<platform::ChangeNotification> create() override {
        return std::make_unique<Swapping>(*this, real_->create());
    }

private:
    class Swapping final : public platform::ChangeNotification {
    public:
        Swapping(SwappingNotifications& owner, std::unique_ptr<platform::ChangeNotification> real)
            : owner_(owner), real_(std::move(real)) {}
        platform::Result<void> arm(const std::string& folder) override { return real_->arm(folder); }
        void disarm() override { real_->disarm(); }
        platform::ChangeWait wait(std::optional<std::chrono::milliseconds> timeout) override {
            const auto woke = real_->wait(timeout);
            if (woke == platform::ChangeWait::Changed && owner_.endWatch.exchange(false)) {
                real_->disarm();
                return platform::ChangeWait::Gone;
            }
            return woke;
        }
        std::optional<std::vector<std::string>> takeChangedNames() override {
            return real_->takeChangedNames();
        }
        void forgetChangedNames() override { real_->forgetChangedNames(); }
        void stop() override { real_->stop(); }
        bool stopRequested() const override { return real_->stopRequested(); }
        std::uint64_t fileSystem() const override { return owner_.fileSystem; }

    private:
        SwappingNotifications& owner_;
        std::unique_ptr<platform::ChangeNotification> real_;
    };
    std::unique_ptr<platform::ChangeNotificationFactory> real_ = platform::makeChangeNotificationFactory();
};

// A disk unmounted and mounted again over a watched folder brings back the snapshot it had: files added
// meanwhile run. Another file system in its place is a fresh snapshot: what it already holds does not.
TEST(FileSystemChangeTest, TheSnapshotFollowsTheFileSystemTheFolderLiesOn) {
    testing::EngineHarness harness;
    SwappingNotifications notifications;
    const EngineServices services{harness.ui, notifications, *harness.directory, harness.threads};
    testing::TempDir dir;
    dir.write("before.txt");

    FileChangesMonitor monitor(services);
    Files reported;
    std::vector<std::string> notices;
    int handOvers = 0;
    monitor.setOnChange([&](FolderMonitor&) {
        ++handOvers;
        for (auto& file : monitor.collectNewFiles())
            reported.push_back(file.substr(dir.str().size() + 1));
        monitor.resetFileLists();
    });
    monitor.setOnNotice([&](FolderMonitor&, const std::string& notice) { notices.push_back(notice); });
    monitor.watch(dir.str(), "*", false, true);

    // Another file system over the folder: what it holds is there already.
    notifications.fileSystem = 2;
    notifications.endWatch = true;
    dir.write("on-the-other.txt");
    ASSERT_TRUE(harness.pumpUntil([&] { return !notices.empty() && handOvers > 0; }));
    EXPECT_EQ(notices.back(),
              "The folder lies on another file system now: " + platform::withTrailingSeparator(dir.str()));
    EXPECT_EQ(reported, Files{});
    dir.write("added-there.txt");
    ASSERT_TRUE(harness.pumpUntil([&] { return !reported.empty(); }));
    EXPECT_EQ(reported, Files{"added-there.txt"});

    // The first one back: its snapshot holds "before.txt" only, so everything else is new to it.
    reported.clear();
    notifications.fileSystem = 1;
    notifications.endWatch = true;
    dir.write("back.txt");
    ASSERT_TRUE(harness.pumpUntil([&] { return reported.size() >= 3; }));
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (Files{"added-there.txt", "back.txt", "on-the-other.txt"}));
    EXPECT_EQ(notices.size(), 2u);
    monitor.cancel();
}

// A watched folder given as a link that is pointed at another folder is followed as a folder that went
// away and came back elsewhere: what the new folder holds is there already; pointed back, the files
// added to the first folder meanwhile run.
TEST(FileSystemChangeTest, AWatchedLinkPointedElsewhereIsFollowed) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links to folders need a privilege on Windows, and Wine makes none";
#endif
    testing::EngineHarness harness;
    testing::TempDir dir;
    std::filesystem::create_directory(dir.path() / "a");
    std::filesystem::create_directory(dir.path() / "b");
    dir.write("a/first.txt");
    dir.write("b/already-there.txt");
    const auto link = dir.path() / "link";
    const auto pointAt = [&](const std::string& folder) {
        std::filesystem::remove(link.string() + ".new");
        std::filesystem::create_directory_symlink(folder, link.string() + ".new");
        std::filesystem::rename(link.string() + ".new", link);
    };
    pointAt("a");

    FileChangesMonitor monitor(harness.services);
    Files reported;
    std::vector<std::string> notices;
    int handOvers = 0, handOversAtNotice = 0;
    monitor.setOnChange([&](FolderMonitor&) {
        ++handOvers;
        for (auto& file : monitor.collectNewFiles())
            reported.push_back(file.substr(dir.str().size() + 1));
        monitor.resetFileLists();
    });
    monitor.setOnNotice([&](FolderMonitor&, const std::string& notice) {
        notices.push_back(notice);
        handOversAtNotice = handOvers;
    });
    monitor.watch(link.string(), "*", false, true);

    pointAt("b");
    // The hand-over after the notice takes what the new folder holds; a file written before it would
    // be part of it.
    ASSERT_TRUE(harness.pumpUntil([&] { return !notices.empty() && handOvers > handOversAtNotice; }));
    EXPECT_EQ(notices.back(), "The folder's link points elsewhere now: " + dir.at("b"));
    EXPECT_EQ(reported, Files{});
    dir.write("a/added-meanwhile.txt");
    dir.write("b/new-there.txt");
    ASSERT_TRUE(harness.pumpUntil([&] { return !reported.empty(); }));
    EXPECT_EQ(reported, Files{"link/new-there.txt"});

    reported.clear();
    pointAt("a");
    ASSERT_TRUE(harness.pumpUntil([&] { return notices.size() == 2 && !reported.empty(); }));
    EXPECT_EQ(notices.back(), "The folder's link points elsewhere now: " + dir.at("a"));
    EXPECT_EQ(reported, Files{"link/added-meanwhile.txt"});
    monitor.cancel();
}

} // namespace
} // namespace quorandel
