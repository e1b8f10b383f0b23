// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ProcessObserver.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quorandel {

// The last lines of what a failed command wrote to its standard error, as log lines: at most
// maxLines, without their line ends, preceded by a note of how many earlier bytes are not shown.
std::vector<std::string> errorOutputLines(const platform::ProcessEnd& end, std::size_t maxLines = 20);

} // namespace quorandel
