#pragma once

#include "pipeline/CommandRunner.h"
#include "pipeline/FormatCommand.h"

#include <filesystem>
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
    int executeCommand(const std::string& commandLine) override {
        calls.push_back("run " + commandLine);
        const auto failure = failures.find(commandLine);
        return failure == failures.end() ? 0 : failure->second;
    }
    void executeVerb(const std::string& verb, const std::string& path) override {
        calls.push_back("verb " + verb + " " + path);
    }
    bool fileExists(const std::string& path) override {
        return existing ? existing->count(path) != 0 : std::filesystem::exists(path);
    }
    bool waitForFileUnlock(const std::string& path, long long limitMs) override {
        calls.push_back("wait " + path + " " + std::to_string(limitMs));
        return goneWhileWaiting.count(path) == 0;
    }
    std::string formatCommand(const std::string& command, const std::string& fullfilename) override {
        return quorandel::formatCommand(command, fullfilename);
    }
    std::string formatBatchCommand(const std::string& command,
                                   const std::vector<std::string>& files) override {
        return quorandel::formatBatchCommand(command, files);
    }
    platform::ArgumentLimits argumentLimits() override { return limits; }
    std::string errorText(int code) override { return "error " + std::to_string(code); }

    std::vector<std::string> calls;
    std::map<std::string, int> failures; // command line -> error code
    std::set<std::string> goneWhileWaiting;
    std::optional<std::set<std::string>> existing; // when set, the only files that exist
    platform::ArgumentLimits limits{1u << 30, 1u << 20};
};

} // namespace quorandel::testing
