// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace quorandel {

// Owns the notifier threads of the monitors that were given it. A monitor only asks its thread to stop and
// may be destroyed at once; the thread ends by itself (possibly after the UI thread has run one last
// hand-over step) and is joined here: finished threads whenever a new one starts, all of them in joinAll
// and on destruction. The owner keeps it alive longer than the monitors and shorter than the services
// their threads use.
class NotifierThreads {
public:
    NotifierThreads() = default;
    NotifierThreads(const NotifierThreads&) = delete;
    NotifierThreads& operator=(const NotifierThreads&) = delete;
    // Joins every thread: the same preconditions as joinAll.
    ~NotifierThreads();

    void start(std::function<void()> body);
    // Threads that have not ended yet; an ended thread has already released what its body captured.
    std::size_t running();
    // Waits for every thread to end. Call it after all monitors are cancelled and the UI thread refuses
    // hand-overs (or from another thread while it still serves them), never from a serving UI thread.
    void joinAll();

private:
    struct Entry {
        std::thread thread;
        bool finished = false;
    };
    void reapFinishedLocked();

    std::mutex mutex_;
    std::list<Entry> entries_;
};

} // namespace quorandel
