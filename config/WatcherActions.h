// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace quorandel {

// The watcher list's row commands, on the definition file a row was listed from. Each uses a loader of
// its own, so nothing another load left behind is ever written. A file that has vanished is reported,
// never written anew: errors are std::runtime_error naming the watcher. A file that cannot be read is
// never written either: Enable/Disable and Duplicate raise "Unable to read <file>: <why>".

// The definition file of the watcher is gone.
class WatcherMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Flips the stored "enabled" flag, rewriting that line alone; returns the new state.
bool toggleWatcherEnabled(const std::string& file);
// Saves a copy under the next free caption of its folder; returns the new file.
std::string duplicateWatcher(const std::string& file);
// Removes the definition file; a file that is already gone is no error.
void deleteWatcher(const std::string& file);

} // namespace quorandel
