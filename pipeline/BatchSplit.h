// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Shell.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quorandel {

// Whether the words of a command line fit what a started program may receive. A line that cannot be
// split into words counts as fitting: its launch fails with its own error.
bool fitsArgumentLimits(const std::string& commandLine, const platform::ArgumentLimits& limits);

// Splits the files of a run for all files, in order, into consecutive runs whose formatted command lines
// each fit the limits, as few as the greedy split gives; returns the number of files of each run. A file
// that does not fit even alone gets a run of its own (whose launch then reports the error).
std::vector<std::size_t> splitBatch(const std::string& command, const std::vector<std::string>& files,
                                    const platform::ArgumentLimits& limits);

} // namespace quorandel
