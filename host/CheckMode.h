// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Directory.h"
#include "platform/Shell.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorandel {

// What the check reaches the system through.
struct CheckModeServices {
    platform::Directory& directory;
    // A shell that hands record each argument vector it would start, and starts nothing.
    std::function<std::unique_ptr<platform::Shell>(
        std::function<void(const std::vector<std::string>&)> record)>
        recordingShell;
};

// "--check [FILE]": loads the settings and every watcher's definition without running any watcher,
// writing nothing and handing over to no instance. Prints each watcher as its row would show it and,
// for FILE (or a sample name in the watcher's folder), the argument vector its command would receive.
// Returns 0 when every enabled watcher would start, 1 otherwise. The data folder must be set.
int runCheckMode(const std::optional<std::string>& file, std::ostream& out,
                 const CheckModeServices& services);

// A name in folder that the mask matches, for showing a command: "*" becomes "example", "*.*" any name.
std::string sampleFileName(const std::string& mask);

// One argument for a line of its own: printable text as it is, a backslash doubled, \n \r \t, and other
// control bytes or bytes that are not UTF-8 as \xHH.
std::string escapeArgument(const std::string& argument);

} // namespace quorandel
