// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/HandOver.h"

#include "host/InstanceMessage.h"
#include "platform/linux/InstanceGuard.h"
#include "tests/support/FakeUserMessages.h"
#include "tests/support/TempDir.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace quorandel {
namespace {

using platform_linux::InstanceGuard;

// A second start ends with 0 whenever the running instance took the hand-over, so that a service
// restarted on failure never loops; only a start with windows that meets an instance without them says
// so, how to stop that one, and how to leave the service for the desktop session for good.
TEST(HandOver, ASecondStartEndsWithZeroAndSaysWhenTheWindowsCannotCome) {
    struct Case {
        const char* name;
        std::optional<RunningInstance> first; // nullopt: the lock is held, but nobody listens
        bool withWindows;
        int exitCode;
        std::vector<std::string> shownHas; // empty: nothing shown
    };
    const Case cases[] = {
        {"headless meets headless", RunningInstance::Headless, false, 0, {}},
        {"windows meet windows", RunningInstance::WithWindows, true, 0, {}},
        {"headless meets windows", RunningInstance::WithWindows, false, 0, {}},
        {"windows meet headless",
         RunningInstance::Headless,
         true,
         0,
         {"systemctl --user stop quorandel), then start Quorandel again.",
          "systemctl --user disable --now quorandel, then \"Start with the desktop session\""}},
        {"nobody answers", std::nullopt, false, 1, {"the hand-over to it failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const InstanceGuard::Timeouts timeouts{std::chrono::milliseconds(300),
                                               std::chrono::milliseconds(800)};
        InstanceGuard first(dir.str(), timeouts);
        ASSERT_TRUE(first.tryBecomeFirst());
        std::atomic<int> received{0};
        if (c.first) {
            ASSERT_TRUE(listenForInstanceCommands(
                first, [&](InstanceCommand) { ++received; }, *c.first));
        }

        InstanceGuard second(dir.str(), timeouts);
        const auto refused = second.tryBecomeFirst();
        ASSERT_FALSE(refused.ok());
        testing::FakeUserMessages messages;
        EXPECT_EQ(handOver(second, refused.error(), messages, c.withWindows), c.exitCode);
        EXPECT_EQ(received.load(), c.first ? 1 : 0);
        if (c.shownHas.empty()) {
            EXPECT_TRUE(messages.shown.empty());
        } else {
            ASSERT_EQ(messages.shown.size(), 1u);
            for (const std::string& part : c.shownHas)
                EXPECT_NE(messages.shown[0].find(part), std::string::npos) << messages.shown[0];
        }
    }
}

} // namespace
} // namespace quorandel
