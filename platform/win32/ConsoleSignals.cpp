// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/ConsoleSignals.h"

#include <condition_variable>
#include <mutex>
#include <windows.h>

namespace quorandel::platform_win32 {
namespace {

// Process-wide state shared between the system's handler thread and the ConsoleSignals object, all
// guarded by mutex. Only one onEnd is held, so a second ConsoleSignals replaces the first one's
// call.
std::mutex mutex;
std::condition_variable releasedChanged;
std::function<void()> onEndCall;
bool released = false;

// Copies onEnd under the lock and calls it unlocked, so onEnd may itself call release without a
// deadlock. With no onEnd set it returns FALSE, so the next handler or the default ending runs.
BOOL WINAPI handle(DWORD event) {
    std::function<void()> onEnd;
    {
        const std::lock_guard lock(mutex);
        onEnd = onEndCall;
    }
    if (!onEnd)
        return FALSE;
    onEnd();
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // Returning lets the system end the process at once; the system allows a few seconds.
        std::unique_lock lock(mutex);
        // Returns early once released is true, also when release came before the wait began.
        releasedChanged.wait_for(lock, std::chrono::seconds(4), [] { return released; });
    }
    return TRUE;
}

} // namespace

ConsoleSignals::ConsoleSignals(std::function<void()> onEnd) {
    {
        const std::lock_guard lock(mutex);
        onEndCall = std::move(onEnd);
        // Reset so that a new instance's handler waits again after an earlier instance was
        // released.
        released = false;
    }
    SetConsoleCtrlHandler(handle, TRUE);
}

ConsoleSignals::~ConsoleSignals() {
    // Released first, so a handler still waiting returns before the handler is removed.
    release();
    SetConsoleCtrlHandler(handle, FALSE);
    const std::lock_guard lock(mutex);
    onEndCall = nullptr;
}

void ConsoleSignals::release() {
    const std::lock_guard lock(mutex);
    released = true;
    releasedChanged.notify_all();
}

} // namespace quorandel::platform_win32
