// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/NotifierThreads.h"

namespace quorandel {

NotifierThreads::~NotifierThreads() {
    joinAll();
}

void NotifierThreads::start(std::function<void()> body) {
    std::lock_guard lock(mutex_);
    reapFinishedLocked();
    Entry& entry = entries_.emplace_back();
    try {
        entry.thread = std::thread([this, &entry, body = std::move(body)]() mutable {
            try {
                body();
            } catch (...) {
                // The body reports what it can; nothing may escape a thread.
            }
            // What the body captured goes before the thread counts as ended: owners that wait for
            // running() to drop free what those captures point into.
            body = nullptr;
            std::lock_guard done(mutex_);
            entry.finished = true;
        });
    } catch (...) {
        entries_.pop_back();
        throw;
    }
}

std::size_t NotifierThreads::running() {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const Entry& entry : entries_)
        count += entry.finished ? 0 : 1;
    return count;
}

void NotifierThreads::joinAll() {
    std::list<Entry> all;
    {
        std::lock_guard lock(mutex_);
        all.splice(all.end(), entries_);
    }
    // Joined outside the lock: a finishing thread takes it to mark itself.
    for (Entry& entry : all)
        if (entry.thread.joinable())
            entry.thread.join();
}

void NotifierThreads::reapFinishedLocked() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->finished) {
            // It only has to leave its lambda: joining is immediate.
            it->thread.join();
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace quorandel
