// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/EngineServices.h"
#include "engine/NotifierThreads.h"
#include "platform/Backend.h"
#include "tests/support/PumpedUiThread.h"

#include <atomic>

namespace quorandel::testing {

// A pumped UI thread that also counts the hand-overs notifier threads have started to ask for.
class EngineUiThread final : public platform::UiThread {
public:
    bool runAndWait(const std::function<void()>& step) override {
        ++requested;
        return pumped.runAndWait(step);
    }
    PumpedUiThread pumped;
    std::atomic<int> requested{0};
};

// The real ports of this system around a UI thread the test pumps. Going away, it serves hand-overs until
// every notifier thread of the cancelled monitors has ended, so none outlives the UI thread it calls.
struct EngineHarness {
    EngineUiThread ui;
    std::unique_ptr<platform::ChangeNotificationFactory> notifications =
        platform::makeChangeNotificationFactory();
    std::unique_ptr<platform::Directory> directory = platform::makeDirectory();
    NotifierThreads threads;
    EngineServices services{ui, *notifications, *directory, threads};

    bool pumpUntil(const std::function<bool()>& condition) { return ui.pumped.pumpUntil(condition); }
    bool allThreadsEnded() {
        return ui.pumped.pumpUntil([this] { return threads.running() == 0; });
    }
    ~EngineHarness() { allThreadsEnded(); }
};

} // namespace quorandel::testing
