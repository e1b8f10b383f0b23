// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quorandel {

// The program's entry on Windows after its options were handled: settings, the single-instance check,
// then either the hand-over to the running instance or the watchers on an event loop of its own until
// Ctrl+C, Ctrl+Break, the console's close or the end of the session. Returns the exit code.
int runHeadlessProgram();

} // namespace quorandel
