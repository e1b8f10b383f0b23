#pragma once

#include "pipeline/CommandRunner.h"
#include "pipeline/FormatCommand.h"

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
                              : held == stillHeld.end()         ? UnlockWait::Unlocked
                                                                : held->second);
        }
        return results;
    }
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
    std::map<std::string, UnlockWait> stillHeld;   // how the wait for these ends; others are unlocked
    std::optional<std::set<std::string>> existing; // when set, the only files that exist
    platform::ArgumentLimits limits{1u << 30, 1u << 20};
};

} // namespace quorandel::testing
