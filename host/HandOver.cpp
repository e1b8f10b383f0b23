// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/HandOver.h"

#include "host/InstanceMessage.h"

#include <string>

namespace quorandel {

int handOver(platform::Instance& instance, const platform::InstanceError& lockFailure,
             platform::UserMessages& messages, bool withWindows) {
    // Decides which message a failed send gets: another instance holds the lock, or the lock
    // failed for some other reason.
    const bool heldElsewhere = lockFailure.step == platform::InstanceStep::LockHeldElsewhere;
    const std::string lockError = instanceErrorText(lockFailure);
    // Stays WithWindows unless the answer says Headless.
    RunningInstance running = RunningInstance::WithWindows;
    // The text is one digit, '0' + 4 = "4", which decodeInstanceCommand reads back as
    // INST_DEFAULT: the running instance shows its window and comes to the front.
    const auto sent = sendInstanceMessage(instance, std::u16string(1, u'0' + INST_DEFAULT), &running);
    if (sent) {
        // The windows asked for cannot come from an instance that has none.
        if (withWindows && running == RunningInstance::Headless)
            messages.showMessage(
                "Quorandel already runs without windows (as the service quorandel, or started with "
                "--headless); its watchers are running. To have the windows, stop it first (the service: "
                "systemctl --user stop quorandel), then start Quorandel again. To have the windows for good: "
                "systemctl --user disable --now quorandel, then \"Start with the desktop session\" in "
                "the tray icon's menu.");
        // 0 even after the message, since the running instance did answer.
        return 0;
    }
    const std::string sendError = instanceErrorText(sent.error());
    // The lock holder exists but the send failed; otherwise both the lock failure and the send
    // failure are told.
    if (heldElsewhere)
        messages.showMessage("Quorandel is already running, but the hand-over to it failed: " + sendError);
    else
        messages.showMessage("Cannot start: " + lockError +
                             "; and no running instance could be reached: " + sendError);
    return 1;
}

} // namespace quorandel
