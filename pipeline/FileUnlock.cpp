// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/FileUnlock.h"

#include <cstddef>

namespace quorandel {

// The wait for one file is the wait for a list of one path, so front() is the only result there
// is.
UnlockWait waitForFileUnlock(const std::string& path, long long limitMs, platform::FileLocks& locks,
                             platform::Clock& clock) {
    return waitForFilesUnlock({path}, limitMs, locks, clock).front();
}

std::vector<UnlockWait> waitForFilesUnlock(const std::vector<std::string>& paths, long long limitMs,
                                           platform::FileLocks& locks, platform::Clock& clock) {
    constexpr long long step = 100;
    // Every result starts as Unlocked, so a limit of 0 or less returns all Unlocked without asking
    // locks anything.
    std::vector<UnlockWait> results(paths.size(), UnlockWait::Unlocked);
    if (limitMs <= 0)
        return results;
    // Each file's stamp is taken once, before any waiting, and is the baseline for telling
    // StillWriting from HeldIdle.
    std::vector<platform::FileLocks::Stamp> first;
    std::vector<bool> changed(paths.size(), false);
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        first.push_back(locks.stamp(paths[i]));
        pending.push_back(i);
    }
    // One attempt per 100 ms of limit: 250 gives attempts at 250, 150 and 50, three in all. A
    // sleep follows any attempt that leaves a file pending, the last one included.
    for (long long left = limitMs; left > 0 && !pending.empty(); left -= step) {
        std::vector<std::size_t> still;
        for (const std::size_t i : pending) {
            // Only a file still locked is tested for existence, so a locked file that vanished
            // counts as Gone.
            if (!locks.isLocked(paths[i]))
                results[i] = UnlockWait::Unlocked;
            else if (!locks.exists(paths[i]))
                results[i] = UnlockWait::Gone;
            else {
                // Once set, changed stays set, so a file that changed and then changed back is
                // still StillWriting.
                changed[i] = changed[i] || !(locks.stamp(paths[i]) == first[i]);
                still.push_back(i);
            }
        }
        pending = std::move(still);
        if (!pending.empty())
            clock.sleepFor(std::chrono::milliseconds(step));
    }
    // Files still locked after the last attempt are classified here. The stamp is compared once
    // more, which catches a change made during the final sleep.
    for (const std::size_t i : pending) {
        if (!locks.exists(paths[i]))
            results[i] = UnlockWait::Gone;
        else if (changed[i] || !(locks.stamp(paths[i]) == first[i]))
            results[i] = UnlockWait::StillWriting;
        else
            results[i] = UnlockWait::HeldIdle;
    }
    return results;
}

} // namespace quorandel
