#pragma once

#include "config/UnitWatcherDefinition.h"

namespace quorandel {

// Save is offered only for a watcher that can work: its folder exists, and neither its mask nor its
// command is blank.
bool canSaveDefinition(const TWatcherDefinition& definition);

// A verb command runs through the desktop, not as a command line, so there is nothing to test.
bool canTestCommand(const TWatcherDefinition& definition);

} // namespace quorandel
