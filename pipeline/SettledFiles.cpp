// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/SettledFiles.h"

namespace quorandel {

bool SettledFiles::sameAsSettled(const std::string& path, const platform::FileLocks::Stamp& stamp) const {
    std::lock_guard lock(mutex_);
    const auto found = stamps_.find(path);
    // A system that tells no stamps gives the empty one every time: then nothing counts as an echo.
    return found != stamps_.end() && found->second == stamp && !(stamp == platform::FileLocks::Stamp{});
}

void SettledFiles::settle(const std::string& path, const platform::FileLocks::Stamp& stamp) {
    std::lock_guard lock(mutex_);
    if (!stamps_.insert_or_assign(path, stamp).second)
        return;
    order_.push_back(path);
    while (order_.size() > limit_) {
        stamps_.erase(order_.front());
        order_.pop_front();
    }
}

} // namespace quorandel
