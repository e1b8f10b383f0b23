#pragma once

#include "config/WatcherDefinition.h"
#include "pipeline/CommandRunner.h"
#include "pipeline/LogSink.h"

#include <string>
#include <vector>

namespace quorandel {

// One dispatch of one watcher's files, as its lane runs it: everything it needs is its own copy, so a
// reload or a new report meanwhile changes nothing of it.
struct WatcherDispatch {
    std::string watcher;
    WatcherDefinition definition;
    std::vector<std::string> files; // in queue order
    long long nolockWaitMs = 0;
    // A clean stop's: a file still being written is run all the same.
    bool finalRun = false;
};

// Skips the files that are gone, waits for the writers of the others side by side, and runs the command
// for each file in queue order (or once for all). Returns the files put back because their writer is
// still at work. Its log lines go to log, in order.
std::vector<std::string> runDispatch(const WatcherDispatch& dispatch, CommandRunner& runner,
                                     const LogSink& log);

} // namespace quorandel
