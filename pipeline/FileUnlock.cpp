#include "pipeline/FileUnlock.h"

namespace quorandel {

bool waitForFileUnlock(const std::string& path, long long limitMs, platform::FileLocks& locks,
                       platform::Clock& clock) {
    constexpr long long step = 100;
    if (limitMs <= 0)
        return true;
    for (long long left = limitMs; left > 0; left -= step) {
        if (!locks.isLocked(path))
            return true;
        if (!locks.exists(path))
            return false;
        clock.sleepFor(std::chrono::milliseconds(step));
    }
    return locks.exists(path);
}

} // namespace quorandel
