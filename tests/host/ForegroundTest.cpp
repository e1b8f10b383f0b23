// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/Foreground.h"

#include "tests/support/FakeWindowSystem.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorandel {
namespace {

using testing::FakeWindowSystem;
using Grant = FakeWindowSystem::Grant;
using Calls = std::vector<std::string>;

// 5 is what the fake reports in its calls, as "raise 5".
constexpr platform::WindowHandle Own = 5;     // the window to bring forward
constexpr platform::WindowHandle Foreign = 7; // another program's window

TEST(ForegroundTest, RaisesAndActivatesUnlessAlreadyInFrontAndSaysWhetherItWorked) {
    struct Case {
        const char* name;
        platform::WindowHandle active;
        Grant grant;
        bool inFront;
        Calls calls;
    };
    // A window already active needs no call. Otherwise it is raised and then activated whatever
    // the outcome, and the result depends on the grant: refused gives false, and a throw also
    // gives false without escaping. An active handle of 0 still goes through both steps.
    const Case cases[] = {
        {"already in front", Own, Grant::Always, true, {}},
        {"granted", Foreign, Grant::Always, true, {"raise 5", "activate 5"}},
        {"no active window", 0, Grant::Always, true, {"raise 5", "activate 5"}},
        {"refused", Foreign, Grant::Never, false, {"raise 5", "activate 5"}},
        {"window system fails", Foreign, Grant::Throw, false, {"raise 5", "activate 5"}},
    };
    for (const auto& c : cases) {
        // A new fake per case, so calls starts empty and holds only this case's requests.
        FakeWindowSystem windows;
        windows.active = c.active;
        windows.grant = c.grant;
        EXPECT_EQ(bringToFront(windows, Own), c.inFront) << c.name;
        EXPECT_EQ(windows.calls, c.calls) << c.name;
    }
}

} // namespace
} // namespace quorandel
