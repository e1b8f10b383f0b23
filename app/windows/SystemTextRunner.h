#pragma once

#include "pipeline/CommandRunner.h"

namespace quorandel {

// The dispatch's runner with the texts of Windows' own error codes: the C runtime this program is built
// with knows only its errno texts, so a code such as ERROR_BAD_ARGUMENTS would read "Unknown error".
class SystemTextRunner final : public CommandRunner {
public:
    explicit SystemTextRunner(CommandRunner& inner) : inner_(inner) {}

    int executeCommand(const std::string& commandLine) override { return inner_.executeCommand(commandLine); }
    void executeVerb(const std::string& verb, const std::string& path) override {
        inner_.executeVerb(verb, path);
    }
    bool fileExists(const std::string& path) override { return inner_.fileExists(path); }
    bool waitForFileUnlock(const std::string& path, long long limitMs) override {
        return inner_.waitForFileUnlock(path, limitMs);
    }
    std::string formatCommand(const std::string& command, const std::string& fullfilename) override {
        return inner_.formatCommand(command, fullfilename);
    }
    std::string formatBatchCommand(const std::string& command,
                                   const std::vector<std::string>& files) override {
        return inner_.formatBatchCommand(command, files);
    }
    platform::ArgumentLimits argumentLimits() override { return inner_.argumentLimits(); }
    std::string errorText(int code) override;

private:
    CommandRunner& inner_;
};

} // namespace quorandel
