#pragma once

#include "platform/Clock.h"
#include "platform/FileLocks.h"

#include <string>

namespace quorandel {

// Waits in 100 ms steps until the file is no longer locked, making limitMs / 100 (rounded up) attempts,
// each failed one followed by a step; a limit of 0 or less does not wait at all. Returns false as soon as
// the file is found gone (a temporary file renamed away: waiting longer cannot bring it back), true
// otherwise: the caller runs its command then, also when the wait ran out.
bool waitForFileUnlock(const std::string& path, long long limitMs, platform::FileLocks& locks,
                       platform::Clock& clock = platform::systemClock());

} // namespace quorandel
