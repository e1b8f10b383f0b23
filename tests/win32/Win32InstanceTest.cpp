// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/Win32Instance.h"

#include "tests/support/WaitFor.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <windows.h>

namespace quorandel {
namespace {

// Joining the process id and the millisecond tick count makes a lock name that other test runs are
// unlikely to share, so no stale holder interferes.
std::string uniqueName() {
    return "Quorandel.Test." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(GetTickCount64());
}

// The first instance takes the lock and listens; a second one with the same name is refused the
// lock and sends its messages to the first.
TEST(Win32Instance, TheSecondStartHandsOverToTheFirst) {
    const std::string name = uniqueName();
    platform_win32::Win32Instance first(name);
    ASSERT_TRUE(first.tryBecomeFirst());
    std::mutex mutex;
    std::vector<platform::InstanceMessage> received;
    ASSERT_TRUE(first.listen([&](const platform::InstanceMessage& message) {
        const std::lock_guard lock(mutex);
        received.push_back(message);
    }));

    platform_win32::Win32Instance second(name);
    const auto again = second.tryBecomeFirst();
    ASSERT_FALSE(again);
    // The refusal names LockHeldElsewhere, so a caller can tell another holder apart from a
    // failure to create the lock.
    EXPECT_EQ(again.error().step, platform::InstanceStep::LockHeldElsewhere);
    // The length argument keeps the embedded zero bytes; without it "4\0\0\0" would become the
    // one-byte string "4", and the test would not show that binary data survives.
    for (const std::string& data : {std::string("4\0\0\0", 4), std::string("1\0", 2)}) {
        const auto sent = second.send({0x1122334455667788ULL, data});
        ASSERT_TRUE(sent) << static_cast<int>(sent.error().step) << " " << sent.error().code.message();
    }
    // The list is read right after the sends, with no waiting, so the test expects each send to
    // return only after the listener's callback has run.
    const std::lock_guard lock(mutex);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].dwData, 0x1122334455667788ULL);
    EXPECT_EQ(received[0].data, std::string("4\0\0\0", 4));
    EXPECT_EQ(received[1].data, std::string("1\0", 2));
}

TEST(Win32Instance, WithoutARunningInstanceASendFailsInTime) {
    // Short time limits keep a send that finds no listener from waiting long.
    platform_win32::Win32Instance lonely(uniqueName(),
                                         {std::chrono::milliseconds(200), std::chrono::milliseconds(300)});
    const auto sent = lonely.send({0, "4"});
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().step, platform::InstanceStep::Connect);
    // One byte over MaxInstanceData is refused as well, whatever step it names.
    EXPECT_FALSE(lonely.send({0, std::string(platform::MaxInstanceData + 1, 'x')}));
}

// The lock goes with its holder, so a later start becomes the first.
TEST(Win32Instance, TheLockIsFreedWithItsHolder) {
    const std::string name = uniqueName();
    {
        platform_win32::Win32Instance first(name);
        ASSERT_TRUE(first.tryBecomeFirst());
        // The holder also listens, so releasing on destruction has to cover a listening instance
        // too.
        ASSERT_TRUE(first.listen([](const platform::InstanceMessage&) {}));
    }
    platform_win32::Win32Instance later(name);
    // The first instance's destructor ran at the end of the block above, so this start finds the
    // lock free.
    EXPECT_TRUE(later.tryBecomeFirst());
}

} // namespace
} // namespace quorandel
