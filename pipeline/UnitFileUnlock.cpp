/*
 * Polls the path's lock in 100 ms steps until it is free or the limit runs out; a limit of 0 or
 * less checks nothing.
 */
#include "pipeline/UnitFileUnlock.h"

namespace quorandel {

void WaitForFileUnlock(const std::string& path, long long limitMs, platform::FileLocks& locks,
                       platform::Clock& clock) {
    constexpr long long step = 100;
    for (long long left = limitMs; left > 0; left -= step) {
        if (!locks.isLocked(path))
            return;
        clock.sleepFor(std::chrono::milliseconds(step));
    }
}

} // namespace quorandel
