// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/LogSeverity.h"

#include <concepts>
#include <functional>
#include <string>
#include <utility>

namespace quorandel {

// Where a part of the pipeline writes its log lines, each with its severity (Info unless the caller
// says otherwise). Takes a callable of the line and the severity, or of the line alone.
class LogSink {
public:
    LogSink() = default;
    template <typename F>
    requires std::invocable<F&, const std::string&, LogSeverity> LogSink(F sink) : sink_(std::move(sink)) {}
    template <typename F>
    requires(std::invocable<F&, const std::string&> && !std::invocable<F&, const std::string&, LogSeverity>)
        LogSink(F sink)
        : sink_([sink = std::move(sink)](const std::string& line, LogSeverity) mutable { sink(line); }) {}

    void operator()(const std::string& line, LogSeverity severity = LogSeverity::Info) const {
        if (sink_)
            sink_(line, severity);
    }
    explicit operator bool() const { return static_cast<bool>(sink_); }

private:
    std::function<void(const std::string&, LogSeverity)> sink_;
};

} // namespace quorandel
