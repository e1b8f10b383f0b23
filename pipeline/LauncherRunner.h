// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/CommandRunner.h"
#include "platform/Clock.h"
#include "platform/FileLocks.h"
#include "platform/Shell.h"

namespace quorandel {

// The dispatch's commands run for real: the launcher, shell verbs and the unlock wait.
class LauncherRunner final : public CommandRunner {
public:
    // Keeps references, not copies, of the shell, file locks and clock, so all three must outlive
    // the runner. The owner is held by value and defaults to 0.
    LauncherRunner(platform::Shell& shell, platform::FileLocks& locks, platform::Clock& clock,
                   platform::OwnerWindow owner = 0)
        : shell_(shell), locks_(locks), clock_(clock), owner_(owner) {}

    std::error_code executeCommand(const CommandToRun& command) override;
    void executeVerb(const std::string& verb, const std::string& path, const std::string& watcher) override;
    bool fileExists(const std::string& path) override;
    std::vector<UnlockWait> waitForFilesUnlock(const std::vector<std::string>& paths,
                                               long long limitMs) override;
    // The hold, stamp and time queries pass straight to the platform objects given at
    // construction; the runner keeps no state of its own for them.
    platform::FileLocks::Hold fileHold(const std::string& path, bool nameWriter) override {
        return locks_.hold(path, nameWriter);
    }
    platform::FileLocks::Stamp fileStamp(const std::string& path) override { return locks_.stamp(path); }
    // The time comes from the given clock, not from the steady clock directly, so all timing
    // follows what that clock reports.
    std::chrono::steady_clock::time_point now() override { return clock_.now(); }
    CommandToRun formatCommand(const std::string& command, const std::string& fullfilename) override;
    CommandToRun formatBatchCommand(const std::string& command,
                                    const std::vector<std::string>& files) override;
    platform::ArgumentLimits argumentLimits() override;
    std::string errorText(const std::error_code& error) override;

private:
    platform::Shell& shell_;
    platform::FileLocks& locks_;
    platform::Clock& clock_;
    platform::OwnerWindow owner_;
};

} // namespace quorandel
