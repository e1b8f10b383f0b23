// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ChangeNotification.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorandel::testing {

// A change notification that replays a script at once, for driving a notifier loop step by step on one
// thread: each arm takes the next arm result (armed once they are used up), each wait for a change the
// next wait result (stopped once they are used up), and a wait with a time-out is a pause that ends at
// once. Every call is appended to the trace, in the words of the enums below.
class ScriptedChangeNotification final : public platform::ChangeNotification {
public:
    enum class Arm { Armed, Unavailable, Throws };
    enum class Wait { Changed, Gone, Throws };

    ScriptedChangeNotification(std::vector<Arm> arms, std::vector<Wait> waits,
                               std::vector<std::string>& trace)
        : arms_(std::move(arms)), waits_(std::move(waits)), trace_(trace) {}

    platform::Result<void> arm(const std::string&) override {
        const Arm result = nextArm_ < arms_.size() ? arms_[nextArm_++] : Arm::Armed;
        switch (result) {
        case Arm::Armed:
            trace_.push_back("armed");
            return {};
        case Arm::Unavailable:
            trace_.push_back("unavailable");
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case Arm::Throws:
            trace_.push_back("arm throws");
            throw std::runtime_error("no watch today");
        }
        return std::make_error_code(std::errc::no_such_file_or_directory);
    }
    void disarm() override { trace_.push_back("disarm"); }
    platform::ChangeWait wait(std::optional<std::chrono::milliseconds> timeout) override {
        if (stopped_)
            return platform::ChangeWait::Stopped;
        if (timeout) {
            trace_.push_back("pause " + std::to_string(timeout->count()) + "ms");
            return platform::ChangeWait::TimedOut;
        }
        if (nextWait_ == waits_.size()) {
            trace_.push_back("stopped");
            stopped_ = true;
            return platform::ChangeWait::Stopped;
        }
        switch (waits_[nextWait_++]) {
        case Wait::Changed:
            trace_.push_back("changed");
            return platform::ChangeWait::Changed;
        case Wait::Gone:
            trace_.push_back("gone");
            return platform::ChangeWait::Gone;
        case Wait::Throws:
            trace_.push_back("wait throws");
            throw std::runtime_error("cannot wait for a change");
        }
        return platform::ChangeWait::Stopped;
    }
    std::optional<std::vector<std::string>> takeChangedNames() override { return std::nullopt; }
    void forgetChangedNames() override {}
    void stop() override { stopped_ = true; }
    bool stopRequested() const override { return stopped_; }

private:
    std::vector<Arm> arms_;
    std::vector<Wait> waits_;
    std::vector<std::string>& trace_;
    std::size_t nextArm_ = 0;
    std::size_t nextWait_ = 0;
    bool stopped_ = false;
};

} // namespace quorandel::testing
