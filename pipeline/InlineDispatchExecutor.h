// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/DispatchExecutor.h"

namespace quorandel {

// Runs every job and every posted step at once, on the caller's thread: a dispatch is over when the
// call that started it returns.
class InlineDispatchExecutor final : public DispatchExecutor {
public:
    std::unique_ptr<Lane> createLane() override { return std::make_unique<InlineLane>(); }
    void post(std::function<void()> step) override { step(); }
    void runPosted() override {}

private:
    class InlineLane final : public Lane {
    public:
        void run(std::function<void()> job) override { job(); }
        void finish() override {}
    };
};

} // namespace quorandel
