// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/WatcherDefinition.h"
#include "pipeline/CommandRunner.h"
#include "pipeline/LogSink.h"
#include "pipeline/SettledFiles.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace quorandel {

// Why a file is in a watcher's queue.
enum class QueuedKind {
    New,     // it appeared
    Changed, // its last-write time moved
    // It appeared for a watcher of changed files only: it never runs, but its first appearance lasts
    // until it has settled (closed, its times set), and what its writer does till then is no change.
    Appearing,
    // It ran while something held it that may be no writer (a lock, a share mode): it runs once more if
    // it has changed by the time that holder lets go.
    Released,
};

// What the looks at a file's holder found so far; carried from dispatch to dispatch while it is held.
struct HoldSeen {
    using TimePoint = std::chrono::steady_clock::time_point;
    bool held = false;
    TimePoint since{};          // first found held
    TimePoint unchangedSince{}; // its size or last-write time last moved
    platform::FileLocks::Stamp stamp{};
    bool waitingLogged = false;
    bool writingLogged = false;
};

struct QueuedFile {
    std::string path;
    QueuedKind kind = QueuedKind::New;
    HoldSeen hold = {};
    // Released: what it ran with.
    platform::FileLocks::Stamp ranWith = {};
};

// One dispatch of one watcher's files, as its lane runs it: everything it needs is its own copy, so a
// reload or a new report meanwhile changes nothing of it.
struct WatcherDispatch {
    std::string watcher;
    WatcherDefinition definition;
    std::vector<QueuedFile> files; // in queue order
    long long nolockWaitMs = 0;
    // A clean stop's: held files are waited for (at most nolockWaitMs), then run all the same, unless
    // leaveHeld keeps them for the next start.
    bool finalRun = false;
    bool leaveHeld = false;
    // What the watcher's runs saw; none: nothing is remembered.
    std::shared_ptr<SettledFiles> settled = {};
};

// Looks once at each file's holder, without waiting: a file that a writer still holds goes back to the
// queue (per file, the others run; for all files at once, the whole batch waits), a file held otherwise
// runs once it has stayed unchanged for nolockWaitMs. Skips the files that are gone and the change
// reports that only echo what a run already saw. Runs the command for each file in queue order (or
// once for all). Returns the files to keep in the queue, in order. Its log lines go to log, in order.
std::vector<QueuedFile> runDispatch(const WatcherDispatch& dispatch, CommandRunner& runner,
                                    const LogSink& log);

} // namespace quorandel
