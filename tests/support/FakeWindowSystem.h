// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/WindowSystem.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace quorandel::testing {

// A window system in memory that records every request and grants or refuses the focus as told.
class FakeWindowSystem final : public platform::WindowSystem {
public:
    enum class Grant { Always, Never, Throw };

    platform::WindowHandle active = 0;
    Grant grant = Grant::Always;
    std::vector<std::string> calls;

    platform::WindowHandle activeWindow() override { return active; }
    void raise(platform::WindowHandle window) override { calls.push_back("raise " + std::to_string(window)); }
    void activate(platform::WindowHandle window) override {
        calls.push_back("activate " + std::to_string(window));
        if (grant == Grant::Throw)
            throw std::runtime_error("window system gone");
        if (grant == Grant::Always)
            active = window;
    }
};

} // namespace quorandel::testing
