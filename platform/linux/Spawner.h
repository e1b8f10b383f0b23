// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ProcessObserver.h"
#include "platform/Result.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace quorandel::platform_linux {

// Starts programs detached from the caller: each in a new process group with default signal
// dispositions, standard input from /dev/null, standard output inherited, standard error into a pipe,
// and no other descriptor. A reaper thread collects every child that ends, so none stays a zombie and
// the caller never waits; it keeps the last platform::kErrorOutputKept bytes of each child's standard
// error for the observer, and stops a child that runs past the observer's time limit (SIGTERM to its
// process group, SIGKILL to the group 5 s later, even when the child itself has ended by then).
class Spawner {
public:
    Spawner();
    ~Spawner();
    Spawner(const Spawner&) = delete;
    Spawner& operator=(const Spawner&) = delete;

    // argv[0] is looked up on PATH unless it holds a "/". Fails with the errno of the failure.
    platform::Result<void> spawn(const std::vector<std::string>& argv);

    // A dry run: from now on spawn starts nothing. It finds the program as a start would, and hands
    // the argument vector a started program would have received to record; the result is the same.
    void recordInsteadOfStarting(std::function<void(const std::vector<std::string>&)> record) {
        record_ = std::move(record);
    }

    // Children started (by any Spawner) and not yet reaped.
    std::size_t running() const;

    // Tells observer (none: nobody) of every child started and ended from now on. Waits for a call in
    // progress, so the previous observer may go once this returns.
    static void setObserver(platform::ProcessObserver* observer);

private:
    struct Reaper;
    std::function<void(const std::vector<std::string>&)> record_;
    static Reaper& reaper();
};

} // namespace quorandel::platform_linux
