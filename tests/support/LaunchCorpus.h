// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace quorandel::testing {

// File names that would change a command if they reached it unquoted: blanks, both quote kinds,
// backslashes, substitutions, separators, globs, new lines, a leading "-", "#", "~", meta-variables,
// bytes that are not UTF-8, and a very long name.
std::vector<std::string> hostileFileNames();

// Points QUORANDEL_PROBE_OUT (inherited by launched children) at a fresh file for the object's life.
class LaunchProbeOutput {
public:
    explicit LaunchProbeOutput(const std::string& file);
    ~LaunchProbeOutput();
    LaunchProbeOutput(const LaunchProbeOutput&) = delete;
    LaunchProbeOutput& operator=(const LaunchProbeOutput&) = delete;

    const std::string& file() const { return file_; }

private:
    std::string file_;
};

} // namespace quorandel::testing
