// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileLocks.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quorandel {

// The size and last-write time each of a watcher's files had when it last ran (or settled without a
// run): a change report that finds the file just so is the echo of writing that run already saw, not
// a change. Bounded: beyond the limit the oldest are forgotten. Thread-safe.
class SettledFiles {
public:
    explicit SettledFiles(std::size_t limit = 8192) : limit_(limit) {}

    bool sameAsSettled(const std::string& path, const platform::FileLocks::Stamp& stamp) const;
    void settle(const std::string& path, const platform::FileLocks::Stamp& stamp);

private:
    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, platform::FileLocks::Stamp> stamps_;
    std::deque<std::string> order_; // oldest first; a path once, where it was first settled
};

} // namespace quorandel
