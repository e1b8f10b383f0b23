#include "platform/linux/StderrUserMessages.h"

#include <gtest/gtest.h>

namespace quorandel::testing {
namespace {

TEST(StderrUserMessagesTest, ALaunchErrorNamesTheWatcherTheErrorAndTheCommandLine) {
    platform_linux::StderrUserMessages messages;
    ::testing::internal::CaptureStderr();
    messages.showLaunchError("in-1", "probe 'a\nb'", "No such file or directory");
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        "quorandel: Watcher \"in-1\": cannot run the command (No such file or directory): probe 'a b'\n");
}

} // namespace
} // namespace quorandel::testing
