// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/LauncherRunner.h"

#include "pipeline/CommandLauncher.h"
#include "pipeline/FileUnlock.h"
#include "pipeline/FormatCommand.h"

#include <stdexcept>

namespace quorandel {
namespace {

// The line and the words, each made once from the template.
template <typename Files, typename Line, typename Words>
CommandToRun prepare(const std::string& command, const Files& files, Line line, Words words) {
    // The line is always made; only the words can fail.
    CommandToRun run;
    run.line = line(command, files);
    try {
        // An unmatched quote throws std::runtime_error. Its message is kept in unsplittable and
        // the words stay empty, so the line is still there to report. Other exceptions pass
        // through.
        run.words = words(command, files);
    } catch (const std::runtime_error& e) {
        run.unsplittable = e.what();
    }
    return run;
}

} // namespace

std::error_code LauncherRunner::executeCommand(const CommandToRun& command) {
    // A command whose words could not be made is refused here with invalid_argument, and nothing
    // is started.
    if (!command.unsplittable.empty())
        return std::make_error_code(std::errc::invalid_argument);
    // Qualified so that it calls the free function, not this member of the same name. A failed
    // start gives back its error, and a started one an empty code.
    const auto started = quorandel::executeCommand(shell_, owner_, command.words);
    return started ? std::error_code() : started.error();
}

void LauncherRunner::executeVerb(const std::string& verb, const std::string& path, const std::string&) {
    // What opening the path with the verb returns is discarded, and the third parameter is not
    // used.
    [[maybe_unused]] const auto opened = quorandel::executeVerb(shell_, owner_, verb, path);
}

bool LauncherRunner::fileExists(const std::string& path) {
    // Asked of the same locks object that the waits use.
    return locks_.exists(path);
}

std::vector<UnlockWait> LauncherRunner::waitForFilesUnlock(const std::vector<std::string>& paths,
                                                           long long limitMs) {
    // Uses the runner's own clock, so that a fake clock can drive the 100 ms steps.
    return quorandel::waitForFilesUnlock(paths, limitMs, locks_, clock_);
}

platform::ArgumentLimits LauncherRunner::argumentLimits() {
    return shell_.argumentLimits();
}

CommandToRun LauncherRunner::formatCommand(const std::string& command, const std::string& fullfilename) {
    // Both members build the line and the words once, from the template, through prepare;
    // qualified names reach the free functions these members shadow.
    return prepare(command, fullfilename, quorandel::formatCommand, quorandel::commandWords);
}

CommandToRun LauncherRunner::formatBatchCommand(const std::string& command,
                                                const std::vector<std::string>& files) {
    return prepare(command, files, quorandel::formatBatchCommand, quorandel::batchCommandWords);
}

std::string LauncherRunner::errorText(const std::error_code& error) {
    // Turns an error code from executeCommand into text for the log.
    return systemErrorText(error);
}

} // namespace quorandel
