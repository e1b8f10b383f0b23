// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/StderrUserMessages.h"

#include "platform/linux/UniqueFd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quorandel::testing {
namespace {

// The command line passed in holds a newline, and the expected text shows it arriving as a space,
// so the whole message reaches the reader as one line ending in a single newline.
TEST(StderrUserMessagesTest, ALaunchErrorNamesTheWatcherTheErrorAndTheCommandLine) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const platform_linux::UniqueFd reader(ends[0]), writerEnd(ends[1]);
    platform_linux::StderrWriter writer(writerEnd.get());
    platform_linux::StderrUserMessages messages(writer);
    messages.showLaunchError("in-1", "probe 'a\nb'", "No such file or directory");
    char buffer[256] = {};
    // One read collects the message, which is far shorter than the 256-byte buffer; a failed read
    // gives a negative count, which the check below turns into an empty string.
    const auto count = ::read(reader.get(), buffer, sizeof buffer);
    EXPECT_EQ(
        std::string(buffer, count > 0 ? static_cast<std::size_t>(count) : 0),
        "quorandel: Watcher \"in-1\": cannot run the command (No such file or directory): probe 'a b'\n");
}

} // namespace
} // namespace quorandel::testing
