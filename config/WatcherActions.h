#pragma once

#include <stdexcept>
#include <string>

namespace quorandel {

// The watcher list's row commands, on the definition file a row was listed from. Each uses a loader of
// its own, so nothing another load left behind is ever written. A file that has vanished is reported,
// never written anew: errors are std::runtime_error naming the watcher.

// The definition file of the watcher is gone.
class WatcherMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Flips the stored "enabled" flag; returns the new state.
bool toggleWatcherEnabled(const std::string& file);
// Saves a copy under the next free caption of its folder; returns the new file.
std::string duplicateWatcher(const std::string& file);
// Removes the definition file; a file that is already gone is no error.
void deleteWatcher(const std::string& file);

} // namespace quorandel
