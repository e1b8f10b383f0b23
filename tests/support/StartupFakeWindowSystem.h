/*
 * Plays the platform window system in memory for tests of code that brings a window to the front.
 * The public fields set the scene before a call, and each call that changes something is appended
 * to calls as short text, such as "attach 100 10 on" or "set timeout 0", so a test can compare the
 * exact sequence. setForegroundWindow moves foreground only as grant allows. Under
 * OnlyWithLockLifted it succeeds only after setForegroundLockTimeout has brought lockTimeout to 0,
 * so the order of those two calls decides the outcome.
 */
#pragma once

#include "platform/WindowSystem.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quorandel::testing {

// A window system in memory that records every call and refuses foreground requests as told.
class StartupFakeWindowSystem final : public platform::WindowSystem {
public:
    enum class Grant { Always, OnlyWithLockLifted, Never };

    platform::WindowHandle foreground = 0;
    platform::WindowHandle desktop = 1;
    platform::WindowThreadId ownThread = 100;
    std::map<platform::WindowHandle, platform::WindowThreadId> threads{{1, 10}};
    std::uint32_t lockTimeout = 200000;
    Grant grant = Grant::Always;
    bool attachSucceeds = true;
    std::vector<std::string> calls; // every call but the plain queries

    platform::WindowHandle foregroundWindow() override { return foreground; }
    platform::WindowHandle desktopWindow() override { return desktop; }
    // operator[] answers 0 for a window missing from threads, and adds that window to the map.
    platform::WindowThreadId windowThread(platform::WindowHandle window) override { return threads[window]; }
    platform::WindowThreadId currentThread() override { return ownThread; }
    bool attachThreadInput(platform::WindowThreadId attaching, platform::WindowThreadId attachedTo,
                           bool attach) override {
        calls.push_back("attach " + std::to_string(attaching) + " " + std::to_string(attachedTo) +
                        (attach ? " on" : " off"));
        // The attach is recorded whether or not attachSucceeds lets it succeed.
        return attachSucceeds;
    }
    void bringWindowToTop(platform::WindowHandle window) override {
        calls.push_back("top " + std::to_string(window));
    }
    void setForegroundWindow(platform::WindowHandle window) override {
        calls.push_back("foreground " + std::to_string(window));
        if (grant == Grant::Always || (grant == Grant::OnlyWithLockLifted && lockTimeout == 0))
            foreground = window;
    }
    std::uint32_t foregroundLockTimeout() override {
        calls.push_back("get timeout");
        return lockTimeout;
    }
    void setForegroundLockTimeout(std::uint32_t milliseconds) override {
        calls.push_back("set timeout " + std::to_string(milliseconds));
        lockTimeout = milliseconds;
    }
};

} // namespace quorandel::testing
