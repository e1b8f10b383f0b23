// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace quorandel::testing {

// One run of the probe program as it recorded itself.
struct ProbeRun {
    std::vector<std::string> args; // argv[0] included
    long pid = 0;
    long pgid = 0;
    long ppid = 0;
    std::vector<int> fds; // open descriptors, the probe's own listing descriptor left out
};

// Parses every complete record of a probe output file; a missing file gives no runs.
std::vector<ProbeRun> readProbeLog(const std::string& file);

} // namespace quorandel::testing
