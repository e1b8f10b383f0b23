#pragma once

#include "config/WatcherDefinition.h"

namespace quorandel {

// Save is offered only for a watcher that can work: its folder exists, and neither its mask nor its
// command is blank.
bool canSaveDefinition(const WatcherDefinition& definition);

// A verb command runs through the desktop, not as a command line, so there is nothing to test.
bool canTestCommand(const WatcherDefinition& definition);

} // namespace quorandel
