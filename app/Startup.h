// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorandel {

// The program's entry after the signals are blocked and Qt's application object exists: settings,
// the single-instance check, then either the hand-over to the running instance or the watchers and the
// event loop. Returns the exit code.
namespace platform_linux {
class ProgramSignals;
}
class ProgramHost;

// With a host, the program has windows.
int runProgram(platform_linux::ProgramSignals& programSignals, ProgramHost* host = nullptr);

} // namespace quorandel
