#include "pipeline/UnitLauncherRunner.h"

#include "pipeline/UnitCommandLauncher.h"
#include "pipeline/UnitFileUnlock.h"
#include "pipeline/UnitFormatCommand.h"

namespace quorandel {

int TLauncherRunner::executeCommand(const std::string& commandLine) {
    return ExecuteCommand(shell_, owner_, commandLine, platform::kShowNormal);
}

void TLauncherRunner::executeVerb(const std::string& verb, const std::string& path) {
    ExecuteVerb(shell_, owner_, verb, path);
}

void TLauncherRunner::waitForFileUnlock(const std::string& path, long long limitMs) {
    WaitForFileUnlock(path, limitMs, locks_, clock_);
}

std::string TLauncherRunner::formatCommand(const std::string& command, const std::string& fullfilename) {
    return quorandel::formatCommand(command, fullfilename);
}

std::string TLauncherRunner::formatBatchCommand(const std::string& command,
                                                const std::vector<std::string>& files) {
    return quorandel::formatBatchCommand(command, files);
}

std::string TLauncherRunner::errorText(int code) {
    return SystemErrorText(code);
}

} // namespace quorandel
