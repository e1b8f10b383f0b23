#include "pipeline/WatcherDispatch.h"

#include "pipeline/BatchSplit.h"

namespace quorandel {
namespace {

// The files to run now, in queue order, after their unlock wait: not those that are gone (a skip is
// logged), nor those whose writer keeps changing them (they go into putBack).
std::vector<std::string> readyFiles(const WatcherDispatch& dispatch, CommandRunner& runner,
                                    const LogSink& log, std::vector<std::string>& putBack) {
    // Writers that go through a temporary file rename it away: there is nothing left to wait for or run.
    std::vector<std::string> present;
    for (const auto& path : dispatch.files) {
        if (runner.fileExists(path))
            present.push_back(path);
        else
            log("Skipped - file no longer exists: " + path, LogSeverity::Warning);
    }
    // Every file is waited for, all of them side by side: any may still be half written.
    const std::vector<UnlockWait> waited =
        dispatch.nolockWaitMs > 0 ? runner.waitForFilesUnlock(present, dispatch.nolockWaitMs)
                                  : std::vector<UnlockWait>(present.size(), UnlockWait::Unlocked);
    std::vector<std::string> ready;
    for (std::size_t i = 0; i < present.size(); ++i) {
        const std::string& path = present[i];
        switch (i < waited.size() ? waited[i] : UnlockWait::Unlocked) {
        case UnlockWait::Unlocked:
            ready.push_back(path);
            break;
        case UnlockWait::Gone:
            log("Skipped - file no longer exists: " + path, LogSeverity::Warning);
            break;
        case UnlockWait::StillWriting:
            if (!dispatch.finalRun) {
                // Half a file is worse than a later run: it runs once its writer closes it or goes idle.
                log("Still being written - run when its writer is done: " + path, LogSeverity::Warning);
                putBack.push_back(path);
                break;
            }
            [[fallthrough]];
        case UnlockWait::HeldIdle:
            log("Run while its writer still holds it: " + path, LogSeverity::Warning);
            ready.push_back(path);
            break;
        }
    }
    return ready;
}

void runBatch(const WatcherDispatch& dispatch, CommandRunner& runner, const LogSink& log,
              const std::vector<std::string>& files) {
    const std::string& command = dispatch.definition.command();
    if (files.empty())
        return;
    // As many runs as the system's argument limit needs, in queue order; none is dropped.
    std::size_t begin = 0;
    for (const std::size_t count : splitBatch(command, files, runner.argumentLimits())) {
        const std::vector<std::string> part(files.begin() + static_cast<std::ptrdiff_t>(begin),
                                            files.begin() + static_cast<std::ptrdiff_t>(begin + count));
        begin += count;
        CommandToRun run = runner.formatBatchCommand(command, part);
        run.watcher = dispatch.watcher;
        log("Single Execute - " + run.line);
        // A failure is the runner's to report; the next run goes on at once.
        runner.executeCommand(run);
    }
}

void runEach(const WatcherDispatch& dispatch, CommandRunner& runner, const LogSink& log,
             const std::vector<std::string>& files) {
    const WatcherDefinition& definition = dispatch.definition;
    for (const auto& path : files) {
        if (definition.isVerbCommand()) {
            const std::string verb = definition.verb();
            log("Multiple Execute - " + verb);
            runner.executeVerb(verb, path, dispatch.watcher);
        } else {
            CommandToRun run = runner.formatCommand(definition.command(), path);
            run.watcher = dispatch.watcher;
            log("Multiple Execute - " + run.line);
            runner.executeCommand(run);
        }
    }
}

} // namespace

std::vector<std::string> runDispatch(const WatcherDispatch& dispatch, CommandRunner& runner,
                                     const LogSink& log) {
    std::vector<std::string> putBack;
    const std::vector<std::string> ready = readyFiles(dispatch, runner, log, putBack);
    if (dispatch.definition.runsOnceForAll())
        runBatch(dispatch, runner, log, ready);
    else
        runEach(dispatch, runner, log, ready);
    return putBack;
}

} // namespace quorandel
