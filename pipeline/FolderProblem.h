// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/WatcherRow.h"

#include <exception>
#include <string>
#include <system_error>

namespace quorandel {

// Why a watcher cannot start on its folder, as its row marks it, told from what was tried: the disk is
// not looked at again.

// A folder without a root (a relative path) lies on no drive: LE_DRIVE before anything is tried, else
// LE_NONE.
LoadError folderRootProblem(const std::string& folder);
// From the code of a failed start: the drive or share not there is LE_DRIVE, the folder missing (or not a
// folder) LE_PATH, anything else (a refused watch, an unreadable folder) LE_OTHER.
LoadError folderProblem(const std::error_code& error);
// The same for what a start threw: a failure without a code (a bad mask, a path too long) is LE_OTHER.
LoadError folderProblem(const std::exception& failure);

} // namespace quorandel
