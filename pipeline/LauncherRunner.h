#pragma once

#include "pipeline/CommandRunner.h"
#include "platform/Clock.h"
#include "platform/FileLocks.h"
#include "platform/Shell.h"

namespace quorandel {

// The dispatch's commands run for real: the launcher, shell verbs and the unlock wait.
class LauncherRunner final : public CommandRunner {
public:
    LauncherRunner(platform::Shell& shell, platform::FileLocks& locks, platform::Clock& clock,
                   platform::OwnerWindow owner = 0)
        : shell_(shell), locks_(locks), clock_(clock), owner_(owner) {}

    int executeCommand(const std::string& commandLine) override;
    void executeVerb(const std::string& verb, const std::string& path) override;
    bool fileExists(const std::string& path) override;
    bool waitForFileUnlock(const std::string& path, long long limitMs) override;
    std::string formatCommand(const std::string& command, const std::string& fullfilename) override;
    std::string formatBatchCommand(const std::string& command,
                                   const std::vector<std::string>& files) override;
    platform::ArgumentLimits argumentLimits() override;
    std::string errorText(int code) override;

private:
    platform::Shell& shell_;
    platform::FileLocks& locks_;
    platform::Clock& clock_;
    platform::OwnerWindow owner_;
};

} // namespace quorandel
