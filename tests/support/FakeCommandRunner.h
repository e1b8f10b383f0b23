// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/CommandRunner.h"
#include "pipeline/FormatCommand.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quorandel::testing {

// Records what the dispatch asked for instead of starting anything; formatting is the real one, and so is
// the check that a file exists unless the test names the files that exist.
class FakeCommandRunner final : public CommandRunner {
public:
    std::error_code executeCommand(const CommandToRun& command) override {
        calls.push_back("run " + command.line);
        if (whileRunning)
            whileRunning();
        const auto failure = failures.find(command.line);
        return failure == failures.end() ? std::error_code()
                                         : std::error_code(failure->second, std::system_category());
    }
    void executeVerb(const std::string& verb, const std::string& path, const std::string&) override {
        calls.push_back("verb " + verb + " " + path);
    }
    bool fileExists(const std::string& path) override {
        return existing ? existing->count(path) != 0 : std::filesystem::exists(path);
    }
    std::vector<UnlockWait> waitForFilesUnlock(const std::vector<std::string>& paths,
                                               long long limitMs) override {
        std::vector<UnlockWait> results;
        for (const auto& path : paths) {
            calls.push_back("wait " + path + " " + std::to_string(limitMs));
            const auto held = stillHeld.find(path);
            results.push_back(goneWhileWaiting.count(path) != 0 ? UnlockWait::Gone
                              : writers.count(path) != 0        ? UnlockWait::StillWriting
                              : held == stillHeld.end()         ? UnlockWait::Unlocked
                                                                : held->second);
        }
        return results;
    }
    platform::FileLocks::Hold fileHold(const std::string& path, bool nameWriter) override {
        using Kind = platform::FileLocks::Hold::Kind;
        calls.push_back("look " + path);
        if (!fileExists(path) || goneWhileWaiting.count(path) != 0)
            return {Kind::Gone};
        if (const auto writer = writers.find(path); writer != writers.end())
            return {Kind::Writer, nameWriter ? writer->second : std::string()};
        return {stillHeld.count(path) != 0 ? Kind::Locked : Kind::Free};
    }
    platform::FileLocks::Stamp fileStamp(const std::string& path) override {
        // A writer still at work moves the stamp at every look.
        if (const auto held = stillHeld.find(path);
            held != stillHeld.end() && held->second == UnlockWait::StillWriting)
            return {++growth, 0};
        const auto stamp = stamps.find(path);
        return stamp == stamps.end() ? platform::FileLocks::Stamp{} : stamp->second;
    }
    std::chrono::steady_clock::time_point now() override { return clock; }
    CommandToRun formatCommand(const std::string& command, const std::string& fullfilename) override {
        return {quorandel::formatCommand(command, fullfilename), {}};
    }
    CommandToRun formatBatchCommand(const std::string& command,
                                    const std::vector<std::string>& files) override {
        return {quorandel::formatBatchCommand(command, files), {}};
    }
    platform::ArgumentLimits argumentLimits() override { return limits; }
    std::string errorText(const std::error_code& error) override {
        return "error " + std::to_string(error.value());
    }

    std::vector<std::string> calls;
    // Runs inside each executeCommand, like an event loop the launch would spin.
    std::function<void()> whileRunning;
    std::map<std::string, int> failures; // command line -> error code
    std::set<std::string> goneWhileWaiting;
    // Held by what cannot be seen to write (Locked); the unlock wait of a clean stop ends so for them.
    std::map<std::string, UnlockWait> stillHeld;
    std::map<std::string, std::string> writers; // held open for writing, by the process named
    std::map<std::string, platform::FileLocks::Stamp> stamps;
    std::chrono::steady_clock::time_point clock{}; // what now() says
    long long growth = 0;
    std::optional<std::set<std::string>> existing; // when set, the only files that exist
    platform::ArgumentLimits limits{1u << 30, 1u << 20};
};

} // namespace quorandel::testing
