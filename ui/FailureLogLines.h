// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorandel::ui {

struct LoggedFailure {
    std::string watcher;
    std::string text;
};

// The failure the engine reports only as a log line: a watched folder that became unavailable. entry is a
// stored log entry (time,
// ": " or ":(x) ", message); watchers are the captions of the current watchers, so that another line
// that happens to start with a name and a colon is not taken for one.
std::optional<LoggedFailure> failureInLogEntry(const std::string& entry,
                                               const std::vector<std::string>& watchers);

} // namespace quorandel::ui
