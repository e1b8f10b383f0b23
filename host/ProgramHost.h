// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UserMessages.h"

#include <memory>

namespace quorandel {

class DiagnosticLog;
class Program;
class Settings;

// What a host with windows adds to the program that runs without them.
class ProgramHost {
public:
    ProgramHost() = default;
    ProgramHost(const ProgramHost&) = delete;
    ProgramHost& operator=(const ProgramHost&) = delete;
    virtual ~ProgramHost() = default;

    // Notices and questions, instead of lines on standard error.
    virtual platform::UserMessages& messages() = 0;
    // Creates the windows over the program before it starts its watchers; they live as long as the
    // returned object.
    virtual std::shared_ptr<void> open(Program& program, DiagnosticLog& log, const Settings& settings) = 0;
    // Shows the watcher list the program has just rebuilt, and brings it to the front.
    virtual void showMainWindow() = 0;
    // Redraws the watcher list from the program's rows, showing or raising nothing.
    virtual void refreshWatcherList() {}
};

} // namespace quorandel
