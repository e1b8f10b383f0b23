// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace quorandel {

// What --check needs of the system it runs on.
struct CommandLineServices {
    // Points the data folder and the settings file at this system's place for them; raises when neither
    // can be used.
    std::function<void()> applyDataLocation;
    // The check itself (runCheckMode over this system's directory and shell), once the location is set.
    std::function<int(const std::optional<std::string>& file, std::ostream& out)> runCheck;
    // Writes (true) or removes (false) the entry that starts the program with the desktop session;
    // returns what to tell the user, raises when it failed.
    std::function<std::string(bool enable)> setAutostart;
};

// The program's options. Returns the exit code when they are all handled here (--help, --version,
// --check, --autostart, --no-autostart, or an error: 2), nothing when the program is to start as usual.
// Qt's own options are left to Qt.
std::optional<int> handleCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err,
                                     const CommandLineServices& services);

} // namespace quorandel
