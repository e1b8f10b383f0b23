#include "pipeline/LauncherRunner.h"

#include "pipeline/CommandLauncher.h"
#include "pipeline/FileUnlock.h"
#include "pipeline/FormatCommand.h"

namespace quorandel {

int LauncherRunner::executeCommand(const std::string& commandLine) {
    return quorandel::executeCommand(shell_, owner_, commandLine, platform::kShowNormal);
}

void LauncherRunner::executeVerb(const std::string& verb, const std::string& path) {
    quorandel::executeVerb(shell_, owner_, verb, path);
}

bool LauncherRunner::fileExists(const std::string& path) {
    return locks_.exists(path);
}

bool LauncherRunner::waitForFileUnlock(const std::string& path, long long limitMs) {
    return quorandel::waitForFileUnlock(path, limitMs, locks_, clock_);
}

platform::ArgumentLimits LauncherRunner::argumentLimits() {
    return shell_.argumentLimits();
}

std::string LauncherRunner::formatCommand(const std::string& command, const std::string& fullfilename) {
    return quorandel::formatCommand(command, fullfilename);
}

std::string LauncherRunner::formatBatchCommand(const std::string& command,
                                               const std::vector<std::string>& files) {
    return quorandel::formatBatchCommand(command, files);
}

std::string LauncherRunner::errorText(int code) {
    return systemErrorText(code);
}

} // namespace quorandel
