// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/DiagnosticLog.h"
#include "pipeline/InlineDispatchExecutor.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/FakeCommandRunner.h"
#include "tests/support/FakeTimer.h"
#include "tests/support/FakeUserMessages.h"

#include <functional>
#include <string>
#include <vector>

namespace quorandel::testing {

// Definition files, real monitors on real folders, and the pipeline's fakes: timers, messages, runner,
// and dispatches that run inline.
class PipelineFixture : public EngineFixture {
protected:
    std::function<void(const std::string&)> logSink() {
        return [this](const std::string& line) { log.push_back(line); };
    }

    FakeTimerFactory timers;
    FakeUserMessages messages;
    FakeCommandRunner runner;
    // Dispatches run within the timer's call, as the fake timers expect.
    InlineDispatchExecutor executor;
    std::vector<std::string> log;
};

} // namespace quorandel::testing
