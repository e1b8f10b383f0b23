// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/WatcherDefinition.h"

#include <string>

namespace quorandel {

// The editor offers Save only where the registry would start the watcher.
// Why the editor's Save is refused for a definition, or "" when the watcher can start: an absolute
// folder that exists (or the watcher's own folder as it was saved, unchanged, so that a watcher whose
// disk is away can still be edited), a mask the watcher's listing accepts, an event and a run mode
// chosen (a file written by hand may hold an index the lists do not have), and a command that is not
// blank and that can be split into words (its quotes closed). savedFolder is the folder of the file being
// edited; empty for a new watcher.
std::string saveRefusal(const WatcherDefinition& definition, const std::string& savedFolder = {});

inline bool canSaveDefinition(const WatcherDefinition& definition, const std::string& savedFolder = {}) {
    return saveRefusal(definition, savedFolder).empty();
}

// A verb command runs through the desktop, not as a command line, so there is nothing to test.
bool canTestCommand(const WatcherDefinition& definition);

} // namespace quorandel
