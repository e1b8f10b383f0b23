// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/InotifyChangeNotification.h"

#include "engine/ArmError.h"
#include "platform/linux/InotifyWatches.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace quorandel {
namespace {

namespace fs = std::filesystem;
using platform::ChangeWait;
using namespace std::chrono_literals;

// Only events about files directly in the watched folder wake a wait; events inside a subfolder,
// or about a subfolder, do not.
TEST(InotifyChangeNotification, CountsFileEventsOfTheFolderItselfOnly) {
    testing::TempDir dir;
    fs::create_directory(dir.path() / "sub");
    platform_linux::InotifyChangeNotification notification;
    ASSERT_TRUE(notification.arm(dir.str()));

    // Inside a subfolder, or about a subfolder: nothing counts.
    dir.write("sub/inner");
    fs::create_directory(dir.path() / "sub2");
    EXPECT_EQ(notification.wait(200ms), ChangeWait::TimedOut);

    dir.write("file");
    EXPECT_EQ(notification.wait(10s), ChangeWait::Changed);
    // The burst was drained with the wake.
    EXPECT_EQ(notification.wait(200ms), ChangeWait::TimedOut);

    // A change of permissions alone counts as a change.
    fs::permissions(dir.path() / "file", fs::perms::owner_read);
    EXPECT_EQ(notification.wait(10s), ChangeWait::Changed);
}

TEST(InotifyChangeNotification, TheFolderGoingAwayEndsTheWatch) {
    // Deleting the folder and renaming it away both end the watch.
    for (const bool moved : {false, true}) {
        testing::TempDir dir;
        const auto watched = dir.path() / "w";
        fs::create_directory(watched);
        platform_linux::InotifyChangeNotification notification;
        ASSERT_TRUE(notification.arm(watched.string()));
        if (moved)
            fs::rename(watched, dir.path() / "elsewhere");
        else
            fs::remove(watched);
        // Change wakes queued before the end of the watch are skipped until the terminal result
        // arrives.
        ChangeWait woke = ChangeWait::Changed;
        while (woke == ChangeWait::Changed)
            woke = notification.wait(10s);
        EXPECT_EQ(woke, ChangeWait::Gone) << (moved ? "moved" : "deleted");
        // After Gone, arming the old path again fails because nothing is there any more.
        EXPECT_FALSE(notification.arm(watched.string()));
    }
}

TEST(InotifyChangeNotification, StopWakesAWaitAtOnceAndEveryLaterOne) {
    testing::TempDir dir;
    platform_linux::InotifyChangeNotification notification;
    ASSERT_TRUE(notification.arm(dir.str()));
    // The stop comes from another thread while the main thread waits with no timeout (nullopt).
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        notification.stop();
    });
    EXPECT_EQ(notification.wait(std::nullopt), ChangeWait::Stopped);
    stopper.join();
    EXPECT_TRUE(notification.stopRequested());
    // Disarming does not clear a stop: every later wait still returns Stopped at once.
    notification.disarm();
    EXPECT_EQ(notification.wait(std::nullopt), ChangeWait::Stopped);
}

TEST(InotifyChangeNotification, OneInstanceServesEveryWatchAndEachEventReachesItsOwnWatcherOnly) {
    testing::TempDir dir;
    // Every notification built with this shared InotifyWatches uses it, so 300 watchers open a
    // single inotify instance.
    auto watches = std::make_shared<platform_linux::InotifyWatches>();
    constexpr int kWatchers = 300;
    std::vector<std::unique_ptr<platform_linux::InotifyChangeNotification>> notifications;
    for (int i = 0; i < kWatchers; ++i) {
        const auto folder = dir.path() / std::to_string(i);
        fs::create_directory(folder);
        notifications.push_back(std::make_unique<platform_linux::InotifyChangeNotification>(watches));
        const auto armed = notifications.back()->arm(folder.string());
        ASSERT_TRUE(armed.ok()) << armed.error().message();
        notifications.back()->takeChangedNames();
    }
    EXPECT_EQ(watches->instancesOpened(), 1);

    // The first, a middle and the last watcher each get one file; the wake and the name must reach
    // that watcher alone, and wait(0ms) polls every other one without blocking.
    for (const int target : {0, 150, kWatchers - 1}) {
        dir.write(std::to_string(target) + "/file" + std::to_string(target));
        EXPECT_EQ(notifications[target]->wait(10s), ChangeWait::Changed) << target;
        EXPECT_EQ(notifications[target]->takeChangedNames(),
                  std::vector<std::string>{"file" + std::to_string(target)});
        for (int i = 0; i < kWatchers; ++i) {
            if (i != target) {
                ASSERT_EQ(notifications[i]->wait(0ms), ChangeWait::TimedOut) << i << " woke for " << target;
            }
        }
    }
}

// Files written one after another are handed over in that order, each once however often it was
// touched, also in a large burst.
TEST(InotifyChangeNotification, ChangedNamesComeInTheOrderTheyFirstArrived) {
    testing::TempDir dir;
    platform_linux::InotifyChangeNotification notification;
    ASSERT_TRUE(notification.arm(dir.str()));
    // Right after arming, before any change, there are no names (nullopt), unlike the empty list
    // once names have been taken.
    ASSERT_EQ(notification.takeChangedNames(), std::nullopt);
    std::vector<std::string> written;
    // Written from f10 down to f1, so the expected order is the order of writing, not the
    // alphabetical one, followed by 2000 more names.
    for (int i = 10; i >= 1; --i)
        written.push_back("f" + std::to_string(i));
    for (int i = 0; i < 2000; ++i)
        written.push_back("burst" + std::to_string(i));
    for (const auto& name : written)
        dir.write(name, "x");
    // Written again later: still where they first came.
    dir.write("f3", "again");
    // A rewrite, a permission change and a removal of names already seen add no entry and move
    // none; even the removed f7 keeps its first place.
    fs::permissions(dir.path() / "f10", fs::perms::owner_read);
    fs::remove(dir.path() / "f7");

    // One wake covers the whole burst, and one take hands over all 2010 names.
    ASSERT_EQ(notification.wait(10s), ChangeWait::Changed);
    EXPECT_EQ(notification.takeChangedNames(), written);
    EXPECT_EQ(notification.takeChangedNames(), std::vector<std::string>{});
}

TEST(InotifyChangeNotification, WatchersOfOneFolderShareItsWatchUntilTheLastLetsGo) {
    testing::TempDir dir;
    auto watches = std::make_shared<platform_linux::InotifyWatches>();
    platform_linux::InotifyChangeNotification first(watches);
    platform_linux::InotifyChangeNotification second(watches);
    ASSERT_TRUE(first.arm(dir.str()));
    ASSERT_TRUE(second.arm(dir.str()));
    dir.write("a");
    EXPECT_EQ(first.wait(10s), ChangeWait::Changed);
    EXPECT_EQ(second.wait(10s), ChangeWait::Changed);

    // One letting go, or arming afresh, leaves the other's watch as it was.
    first.disarm();
    dir.write("b");
    EXPECT_EQ(second.wait(10s), ChangeWait::Changed);
    // The disarmed watcher hears nothing of the later write.
    EXPECT_EQ(first.wait(200ms), ChangeWait::TimedOut);
    ASSERT_TRUE(first.arm(dir.str()));
    ASSERT_TRUE(second.arm(dir.str()));
    dir.write("c");
    EXPECT_EQ(first.wait(10s), ChangeWait::Changed);
    EXPECT_EQ(second.wait(10s), ChangeWait::Changed);

    // A stop is the stopped one's alone.
    first.stop();
    EXPECT_EQ(first.wait(std::nullopt), ChangeWait::Stopped);
    dir.write("d");
    EXPECT_EQ(second.wait(10s), ChangeWait::Changed);
}

// A link on the way to the watched folder pointed elsewhere ends the watch of the watcher that names
// the folder through it, and only that one; a link that stays as it was ends nothing.
TEST(InotifyChangeNotification, ALinkOnTheWayPointedElsewhereEndsTheWatchThroughIt) {
    // For example, "up/in" reaches dir/a-up/in through the link up; pointing up at b-up ends that
    // watch. For "up/rel", a-up/rel (reached through up) holds ../a and is pointed at ../b
    // instead.
    const struct {
        std::string name;
        std::string named;   // the folder as its watcher gives it
        std::string link;    // the link that is pointed elsewhere
        std::string newLink; // what it points at then
    } cases[] = {
        {"the folder is a link", "link/", "link", "b"},
        {"a folder on the way is a link", "up/in", "up", "b-up"},
        {"a link to a link", "outer", "inner", "b"},
        {"a relative link in a linked folder", "up/rel", "a-up/rel", "../b"},
    };
    for (const auto& c : cases) {
        testing::TempDir dir;
        for (const char* folder : {"a", "b", "a-up", "b-up", "a-up/in", "b-up/in"})
            fs::create_directory(dir.path() / folder);
        fs::create_directory_symlink(dir.path() / "a", dir.path() / "link");
        fs::create_directory_symlink(dir.path() / "a-up", dir.path() / "up");
        fs::create_directory_symlink(dir.path() / "a", dir.path() / "inner");
        fs::create_directory_symlink(dir.path() / "inner", dir.path() / "outer");
        // A relative target is resolved from the link's own folder, so a-up/rel leads to dir/a.
        fs::create_directory_symlink("../a", dir.path() / "a-up" / "rel");
        const std::string named = dir.at(c.named);
        // canonical resolves every link on the way, giving the real folder that both watchers
        // watch.
        const std::string target = fs::canonical(named).string();

        auto watches = std::make_shared<platform_linux::InotifyWatches>();
        platform_linux::InotifyChangeNotification throughLink(watches);
        platform_linux::InotifyChangeNotification direct(watches);
        // One watcher names the folder through its links, the other by its real path, on one
        // shared InotifyWatches.
        ASSERT_TRUE(throughLink.armThrough(target, named)) << c.name;
        ASSERT_TRUE(direct.arm(target)) << c.name;
        // Other entries beside the links come and go.
        dir.write("beside");
        fs::create_directory_symlink(dir.path() / "b", dir.path() / "other-link");
        dir.write("a-up/beside");
        EXPECT_EQ(throughLink.wait(300ms), ChangeWait::TimedOut) << c.name;

        // Replaced at once, as ln -sfn does.
        const auto link = dir.path() / c.link;
        // A new link is made under a temporary name and renamed over the old one, replacing it in
        // a single step.
        fs::create_directory_symlink(c.newLink, link.string() + ".new");
        fs::rename(link.string() + ".new", link);
        ChangeWait woke = ChangeWait::Changed;
        while (woke == ChangeWait::Changed)
            woke = throughLink.wait(10s);
        EXPECT_EQ(woke, ChangeWait::Gone) << c.name;
        // The watcher that named the real folder keeps its watch and still sees a write there.
        EXPECT_EQ(direct.wait(300ms), ChangeWait::TimedOut) << c.name;
        std::ofstream(target + "/still-watched") << "x";
        EXPECT_EQ(direct.wait(10s), ChangeWait::Changed) << c.name;
    }
}

TEST(InotifyChangeNotification, ARefusalNamesTheSystemLimitThatCausedIt) {
    // ENOSPC stands for running out of inotify watches and EMFILE for running out of instances;
    // each is counted as a limit, and its text names the matching sysctl.
    const auto watches = std::make_error_code(std::errc::no_space_on_device);
    const auto instances = std::make_error_code(std::errc::too_many_files_open);
    EXPECT_TRUE(platform::refusedByLimit(watches));
    EXPECT_TRUE(platform::refusedByLimit(instances));
    EXPECT_NE(armErrorText(watches).find("fs.inotify.max_user_watches"), std::string::npos);
    EXPECT_NE(armErrorText(instances).find("fs.inotify.max_user_instances"), std::string::npos);
    testing::TempDir dir;
    platform_linux::InotifyChangeNotification notification;
    const auto armed = notification.arm((dir.path() / "missing").string());
    ASSERT_FALSE(armed.ok());
    // A missing folder is no limit: the thread waits for it to come.
    EXPECT_FALSE(platform::refusedByLimit(armed.error()));
    EXPECT_EQ(armErrorText(armed.error()), "No such file or directory");
}

} // namespace
} // namespace quorandel
