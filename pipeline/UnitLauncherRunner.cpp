/*
 * Carries out the runner's calls with the platform. Launches go through the command launcher with
 * the owner window, shown normally. File checks go through the file locks, and waits through the
 * lock poll with the runner's clock. Command formatting goes through the free formatting
 * functions.
 */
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

bool TLauncherRunner::fileExists(const std::string& path) {
    return locks_.exists(path);
}

bool TLauncherRunner::waitForFileUnlock(const std::string& path, long long limitMs) {
    return WaitForFileUnlock(path, limitMs, locks_, clock_);
}

platform::ArgumentLimits TLauncherRunner::argumentLimits() {
    return shell_.argumentLimits();
}

std::string TLauncherRunner::formatCommand(const std::string& command, const std::string& fullfilename) {
    return quorandel::formatCommand(command, fullfilename);
}

std::string TLauncherRunner::formatBatchCommand(const std::string& command,
                                                const std::vector<std::string>& files) {
    return quorandel::formatBatchCommand(command, files);
}

// Turns a launch's result code into the system's text for it.
std::string TLauncherRunner::errorText(int code) {
    return SystemErrorText(code);
}

} // namespace quorandel
