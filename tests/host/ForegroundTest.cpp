#include "host/Foreground.h"

#include "tests/support/StartupFakeWindowSystem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorandel {
namespace {

using testing::StartupFakeWindowSystem;
using Grant = StartupFakeWindowSystem::Grant;
using Calls = std::vector<std::string>;

constexpr platform::WindowHandle Own = 5;     // the window to bring forward, on the calling thread
constexpr platform::WindowHandle Sibling = 6; // another window of the program
constexpr platform::WindowHandle Foreign = 7; // another program's window

class ForegroundTest : public ::testing::Test {
protected:
    ForegroundTest() {
        windows.threads[Own] = windows.ownThread;
        windows.threads[Sibling] = windows.ownThread;
        windows.threads[Foreign] = 20;
        windows.foreground = Foreign;
    }

    StartupFakeWindowSystem windows;
    ForegroundRoutines routines{windows};
};

TEST_F(ForegroundTest, WindowAlreadyInFrontIsLeftAlone) {
    windows.foreground = Own;
    EXPECT_TRUE(routines.forceForeground(Own));
    EXPECT_EQ(windows.calls, Calls{});
}

TEST_F(ForegroundTest, FirstAttemptJoinsTheForegroundThreadAndLeavesTheLockAlone) {
    EXPECT_TRUE(routines.forceForeground(Own));
    EXPECT_EQ(windows.calls, (Calls{"attach 20 100 on", "top 5", "foreground 5", "attach 20 100 off"}));
    EXPECT_EQ(windows.foreground, Own);
    EXPECT_FALSE(routines.attached());
}

TEST_F(ForegroundTest, WithoutForegroundWindowTheDesktopThreadIsJoined) {
    windows.foreground = 0;
    EXPECT_TRUE(routines.forceForeground(Own));
    EXPECT_EQ(windows.calls, (Calls{"attach 10 100 on", "top 5", "foreground 5", "attach 10 100 off"}));
}

TEST_F(ForegroundTest, OwnThreadInFrontNeedsNoJoin) {
    windows.foreground = Sibling;
    EXPECT_TRUE(routines.forceForeground(Own));
    EXPECT_EQ(windows.calls, (Calls{"top 5", "foreground 5"}));
}

TEST_F(ForegroundTest, FailedJoinIsNotUndone) {
    windows.attachSucceeds = false;
    EXPECT_TRUE(routines.forceForeground(Own));
    EXPECT_EQ(windows.calls, (Calls{"attach 20 100 on", "top 5", "foreground 5"}));
}

TEST_F(ForegroundTest, RefusedFirstAttemptRetriesWithTheLockLiftedAndRestoresIt) {
    const Calls firstAttempt{"attach 20 100 on", "top 5", "foreground 5", "attach 20 100 off"};
    const Calls secondAttempt{"get timeout", "set timeout 0", "top 5", "foreground 5", "set timeout 200000"};
    Calls expected = firstAttempt;
    expected.insert(expected.end(), secondAttempt.begin(), secondAttempt.end());

    windows.grant = Grant::OnlyWithLockLifted;
    EXPECT_TRUE(routines.forceForeground(Own));
    EXPECT_EQ(windows.calls, expected);
    EXPECT_EQ(windows.lockTimeout, 200000u);

    windows.calls.clear();
    windows.foreground = Foreign;
    windows.grant = Grant::Never;
    EXPECT_FALSE(routines.forceForeground(Own));
    EXPECT_EQ(windows.calls, expected);
    EXPECT_EQ(windows.foreground, Foreign);
    EXPECT_EQ(windows.lockTimeout, 200000u);
}

TEST_F(ForegroundTest, AttachAndDetachAsAPair) {
    EXPECT_TRUE(routines.attachForegroundInput(Sibling));
    EXPECT_TRUE(routines.attached());
    routines.detachForegroundInput();
    EXPECT_FALSE(routines.attached());
    EXPECT_EQ(windows.calls, Calls{});

    windows.attachSucceeds = false;
    EXPECT_FALSE(routines.attachForegroundInput(Foreign));
    EXPECT_FALSE(routines.attached());
}

} // namespace
} // namespace quorandel
