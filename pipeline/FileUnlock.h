// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Clock.h"
#include "platform/FileLocks.h"

#include <string>
#include <vector>

namespace quorandel {

// How the wait for a file's writer ended.
enum class UnlockWait {
    Unlocked,     // nothing holds the file (or no wait was asked for)
    Gone,         // the file is gone (a temporary file renamed away: waiting longer cannot bring it back)
    HeldIdle,     // a writer still holds it, but has not changed it for the whole limit
    StillWriting, // a writer still holds it and changed it during the wait: it is not finished
};

// Waits in 100 ms steps while the file is locked, making limitMs / 100 (rounded up) attempts, each
// failed one followed by a step; a limit of 0 or less does not wait at all. The limit guards against a
// writer that holds a file and does nothing: a file whose size or last-write time changed during the
// wait is StillWriting, one that stayed as it was is HeldIdle.
UnlockWait waitForFileUnlock(const std::string& path, long long limitMs, platform::FileLocks& locks,
                             platform::Clock& clock = platform::systemClock());

// The same wait for the files of one dispatch side by side: each step looks at every file still locked,
// so held files cost one limit together, not one each. The results are in the order of paths.
std::vector<UnlockWait> waitForFilesUnlock(const std::vector<std::string>& paths, long long limitMs,
                                           platform::FileLocks& locks,
                                           platform::Clock& clock = platform::systemClock());

} // namespace quorandel
