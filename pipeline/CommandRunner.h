// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/FileUnlock.h"
#include "platform/Shell.h"

#include <chrono>
#include <string>
#include <system_error>
#include <vector>

namespace quorandel {

// A command ready to run: the line the log shows (quoted so that it can be pasted into a terminal) and
// the words the program receives, both made from the template. A template with an unmatched quote has
// no words, but the reason; starting it fails with "invalid argument".
struct CommandToRun {
    std::string line;
    std::vector<std::string> words;
    std::string unsplittable = {}; // why there are no words ("Unmatched single quote in command line")
    // The watcher whose command it is, named with its failures; empty outside a dispatch.
    std::string watcher = {};
};

// What the dispatch needs to run commands: the launcher, shell verbs and the unlock wait, kept behind
// one seam so the queue can be driven without starting processes. Called from the dispatch threads.
class CommandRunner {
public:
    CommandRunner() = default;
    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;
    virtual ~CommandRunner() = default;

    // No error when the command was started (or is blank), else the system's error.
    virtual std::error_code executeCommand(const CommandToRun& command) = 0;
    // The outcome of a verb is not examined; watcher as in CommandToRun.
    virtual void executeVerb(const std::string& verb, const std::string& path,
                             const std::string& watcher) = 0;
    virtual bool fileExists(const std::string& path) = 0;
    // The files of a dispatch, waited for side by side (waitForFilesUnlock).
    virtual std::vector<UnlockWait> waitForFilesUnlock(const std::vector<std::string>& paths,
                                                       long long limitMs) = 0;
    // One look at who holds a file, without waiting (nameWriter: FileLocks::hold), and what its writer
    // changes. The defaults suit runners that start nothing real.
    virtual platform::FileLocks::Hold fileHold(const std::string& path, bool /*nameWriter*/) {
        if (fileExists(path))
            return {};
        return {platform::FileLocks::Hold::Kind::Gone};
    }
    virtual platform::FileLocks::Stamp fileStamp(const std::string& /*path*/) { return {}; }
    virtual std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
    // The per-file and the run-for-all-files substitution of the meta-variables.
    virtual CommandToRun formatCommand(const std::string& command, const std::string& fullfilename) = 0;
    virtual CommandToRun formatBatchCommand(const std::string& command,
                                            const std::vector<std::string>& files) = 0;
    // How long a started command line may be; a run for all files is split to stay within it.
    virtual platform::ArgumentLimits argumentLimits() = 0;
    // The system's text for an error, without trailing blanks or full stops.
    virtual std::string errorText(const std::error_code& error) = 0;
};

} // namespace quorandel
