#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace quorandel {

// "--check [FILE]": loads the settings and every watcher's definition without running any watcher,
// writing nothing and handing over to no instance. Prints each watcher as its row would show it and,
// for FILE (or a sample name in the watcher's folder), the argument vector its command would receive.
// Returns 0 when every enabled watcher would start, 1 otherwise. The data folder must be set.
int runCheckMode(const std::optional<std::string>& file, std::ostream& out);

// A name in folder that the mask matches, for showing a command: "*" becomes "example", "*.*" any name.
std::string sampleFileName(const std::string& mask);

// One argument for a line of its own: printable text as it is, a backslash doubled, \n \r \t, and other
// control bytes or bytes that are not UTF-8 as \xHH.
std::string escapeArgument(const std::string& argument);

} // namespace quorandel
