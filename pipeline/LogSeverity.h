// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorandel {

// How much a log entry matters to someone reading the log of a service: what failed, what may need a
// look, and the rest.
enum class LogSeverity {
    Failure, // a command that cannot start or failed, a watcher that cannot start, a folder gone, a
             // settings or write error
    Warning, // a value cut, a file skipped or run while still written, a retry
    Info,
};

// The priority prefix the system journal reads at the start of a line of standard error: "<3>", "<4>"
// or "<6>".
inline const char* journalPrefix(LogSeverity severity) {
    switch (severity) {
    case LogSeverity::Failure:
        return "<3>";
    case LogSeverity::Warning:
        return "<4>";
    case LogSeverity::Info:
        break;
    }
    return "<6>";
}

} // namespace quorandel
