/*
 * Tests the Linux inotify notification directly, with no monitor around it. The tests cover which
 * events wake a wait, how a burst is drained, that deleting or moving the watched folder ends the
 * watch, and that stop wakes a blocked wait and every later one. Each test arms a temporary
 * folder, acts on the file system, then calls wait with a timeout, reading TimedOut as nothing
 * counted.
 */
#include "platform/linux/InotifyChangeNotification.h"

#include "tests/support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace quorandel {
namespace {

namespace fs = std::filesystem;
using platform::ChangeWait;
using namespace std::chrono_literals;

TEST(InotifyChangeNotification, CountsFileEventsOfTheFolderItselfOnly) {
    testing::TempDir dir;
    fs::create_directory(dir.path() / "sub");
    platform_linux::InotifyChangeNotification notification;
    ASSERT_TRUE(notification.arm(dir.str()));

    // Inside a subfolder, or about a subfolder: nothing counts.
    dir.write("sub/inner");
    fs::create_directory(dir.path() / "sub2");
    // A wake here would mean the subfolder's file or the new folder had counted.
    EXPECT_EQ(notification.wait(200ms), ChangeWait::TimedOut);

    dir.write("file");
    EXPECT_EQ(notification.wait(10s), ChangeWait::Changed);
    // The burst was drained with the wake.
    EXPECT_EQ(notification.wait(200ms), ChangeWait::TimedOut);

    // A permission change alone, with no write, also counts.
    fs::permissions(dir.path() / "file", fs::perms::owner_read);
    EXPECT_EQ(notification.wait(10s), ChangeWait::Changed);
}

TEST(InotifyChangeNotification, TheFolderGoingAwayEndsTheWatch) {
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
        ChangeWait woke = ChangeWait::Changed;
        // Events from before the folder left may come first, so waiting continues until the result
        // is something other than Changed.
        while (woke == ChangeWait::Changed)
            woke = notification.wait(10s);
        EXPECT_EQ(woke, ChangeWait::Gone) << (moved ? "moved" : "deleted");
        // Once the folder is gone, its path can no longer be armed.
        EXPECT_FALSE(notification.arm(watched.string()));
    }
}

TEST(InotifyChangeNotification, StopWakesAWaitAtOnceAndEveryLaterOne) {
    testing::TempDir dir;
    platform_linux::InotifyChangeNotification notification;
    ASSERT_TRUE(notification.arm(dir.str()));
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        notification.stop();
    });
    EXPECT_EQ(notification.wait(std::nullopt), ChangeWait::Stopped);
    stopper.join();
    EXPECT_TRUE(notification.stopRequested());
    notification.disarm();
    // Stop stays in force after disarm: a wait with no timeout still returns Stopped.
    EXPECT_EQ(notification.wait(std::nullopt), ChangeWait::Stopped);
}

} // namespace
} // namespace quorandel
