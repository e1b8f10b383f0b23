#include "pipeline/FileUnlock.h"

namespace quorandel {

UnlockWait waitForFileUnlock(const std::string& path, long long limitMs, platform::FileLocks& locks,
                             platform::Clock& clock) {
    constexpr long long step = 100;
    if (limitMs <= 0)
        return UnlockWait::Unlocked;
    const platform::FileLocks::Stamp first = locks.stamp(path);
    bool changed = false;
    for (long long left = limitMs; left > 0; left -= step) {
        if (!locks.isLocked(path))
            return UnlockWait::Unlocked;
        if (!locks.exists(path))
            return UnlockWait::Gone;
        changed = changed || !(locks.stamp(path) == first);
        clock.sleepFor(std::chrono::milliseconds(step));
    }
    if (!locks.exists(path))
        return UnlockWait::Gone;
    changed = changed || !(locks.stamp(path) == first);
    return changed ? UnlockWait::StillWriting : UnlockWait::HeldIdle;
}

} // namespace quorandel
