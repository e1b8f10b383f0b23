// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorandel::testing {

// The Windows test programs built beside the test executables: the probe that records its arguments,
// and the writer that holds a file without sharing it.
std::string probeProgram();
std::string holdFileProgram();

} // namespace quorandel::testing
