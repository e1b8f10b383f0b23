#pragma once

#include "platform/Shell.h"

#include <string>
#include <vector>

namespace quorandel {

// What the dispatch needs to run commands: the launcher, shell verbs and the unlock wait, kept behind
// one seam so the queue can be driven without starting processes.
class CommandRunner {
public:
    CommandRunner() = default;
    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;
    virtual ~CommandRunner() = default;

    // Returns 0 when the line was started (or is blank), else the system error code.
    virtual int executeCommand(const std::string& commandLine) = 0;
    // The outcome of a verb is not examined.
    virtual void executeVerb(const std::string& verb, const std::string& path) = 0;
    virtual bool fileExists(const std::string& path) = 0;
    // False when the file turned out to be gone while it was waited for.
    virtual bool waitForFileUnlock(const std::string& path, long long limitMs) = 0;
    // The per-file and the run-for-all-files substitution of the meta-variables.
    virtual std::string formatCommand(const std::string& command, const std::string& fullfilename) = 0;
    virtual std::string formatBatchCommand(const std::string& command,
                                           const std::vector<std::string>& files) = 0;
    // How long a started command line may be; a run for all files is split to stay within it.
    virtual platform::ArgumentLimits argumentLimits() = 0;
    // The system's text for an error code, without trailing blanks or full stops.
    virtual std::string errorText(int code) = 0;
};

} // namespace quorandel
