// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Instance.h"
#include "platform/UserMessages.h"

namespace quorandel {

// A second start: hands over to the running instance and returns the exit code. 0 once the running
// instance answered, so that a service manager restarting failed starts never restarts one that found
// the program running; a start with windows that finds an instance without them says so first. 1, with
// a message, when the hand-over failed.
int handOver(platform::Instance& instance, const platform::InstanceError& lockFailure,
             platform::UserMessages& messages, bool withWindows);

} // namespace quorandel
