// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/WatcherDispatch.h"

#include "pipeline/BatchSplit.h"

#include <optional>

namespace quorandel {
namespace {

using Kind = platform::FileLocks::Hold::Kind;

// What one look at a file decided.
enum class Verdict {
    Run,     // nothing holds it
    RunHeld, // something that may be no writer held it unchanged for the whole wait
    Hold,    // it waits in the queue
    Drop,    // it leaves the queue without a run
};

bool runsItself(QueuedKind kind) {
    return kind == QueuedKind::New || kind == QueuedKind::Changed;
}

struct Look {
    Verdict verdict = Verdict::Drop;
    platform::FileLocks::Stamp stamp = {}; // what it runs with
    // RunHeld: its holder may still change it, so it is watched until the holder lets go.
    bool watchAfterRun = false;
};

class Dispatcher {
public:
    Dispatcher(const WatcherDispatch& dispatch, CommandRunner& runner, const LogSink& log)
        : dispatch_(dispatch), runner_(runner), log_(log), now_(runner.now()) {}

    Look look(QueuedFile& file) {
        if (!runner_.fileExists(file.path))
            return gone(file);
        if (dispatch_.nolockWaitMs <= 0)
            return free(file);
        const std::chrono::milliseconds limit(dispatch_.nolockWaitMs);
        // The writer's name costs a look at every process: only for the line that names it.
        const bool nameWriter = runsItself(file.kind) && file.hold.held && !file.hold.waitingLogged &&
                                now_ - file.hold.since >= limit;
        const platform::FileLocks::Hold hold = runner_.fileHold(file.path, nameWriter);
        switch (hold.kind) {
        case Kind::Free:
            return free(file);
        case Kind::Gone:
            return gone(file);
        case Kind::Writer:
            // A seen writer holds its file however it changes: its stamp is not needed.
            heldNow(file, file.hold.stamp);
            // A writer that pauses has not finished, however long: the file waits for its close.
            if (nameWriter) {
                file.hold.waitingLogged = true;
                log_("Waiting for its writer: " + file.path + " (held open by " +
                         (hold.holder.empty() ? std::string("another process") : hold.holder) + ")",
                     LogSeverity::Warning);
            }
            return {Verdict::Hold};
        case Kind::Locked:
        case Kind::Unreadable:
            break;
        }
        const platform::FileLocks::Stamp stamp = runner_.fileStamp(file.path);
        const bool moved = file.hold.held && !(stamp == file.hold.stamp);
        heldNow(file, stamp);
        if (moved && runsItself(file.kind) && !file.hold.writingLogged) {
            file.hold.writingLogged = true;
            log_("Still being written - run when its writer is done: " + file.path, LogSeverity::Warning);
        }
        // No writer can be seen: a holder that leaves the file alone for the whole wait is taken for one
        // that is not writing. A file that ran so is watched until the holder lets go.
        if (file.kind == QueuedKind::Released || now_ - file.hold.unchangedSince < limit)
            return {Verdict::Hold};
        if (file.kind == QueuedKind::Appearing) {
            settle(file.path, stamp);
            return {Verdict::Drop};
        }
        // Only a holder that lets go can change the file after its run: one we may not read never does.
        return {Verdict::RunHeld, stamp, hold.kind == Kind::Locked};
    }

    // The clean stop's look: the held files were waited for already.
    Look lookAtStop(const QueuedFile& file, UnlockWait waited) {
        switch (waited) {
        case UnlockWait::Unlocked:
            return free(file);
        case UnlockWait::Gone:
            return gone(file);
        case UnlockWait::HeldIdle:
        case UnlockWait::StillWriting:
            break;
        }
        if (!runsItself(file.kind))
            return {dispatch_.leaveHeld ? Verdict::Hold : Verdict::Drop};
        if (dispatch_.leaveHeld) {
            log_("Not run: its writer still holds it; it runs at the next start: " + file.path,
                 LogSeverity::Warning);
            return {Verdict::Hold};
        }
        return {Verdict::RunHeld, runner_.fileStamp(file.path)};
    }

    void settle(const std::string& path, const platform::FileLocks::Stamp& stamp) {
        if (dispatch_.settled)
            dispatch_.settled->settle(path, stamp);
    }

private:
    Look gone(const QueuedFile& file) {
        // Writers that go through a temporary file rename it away: there is nothing left to run.
        if (runsItself(file.kind))
            log_("Skipped - file no longer exists: " + file.path, LogSeverity::Warning);
        return {Verdict::Drop};
    }

    Look free(const QueuedFile& file) {
        const platform::FileLocks::Stamp stamp = runner_.fileStamp(file.path);
        switch (file.kind) {
        case QueuedKind::New:
            return {Verdict::Run, stamp};
        case QueuedKind::Changed:
            // Reported while a run already saw the file as it is now: the writing that run waited for.
            if (dispatch_.settled && dispatch_.settled->sameAsSettled(file.path, stamp))
                return {Verdict::Drop};
            return {Verdict::Run, stamp};
        case QueuedKind::Appearing:
            settle(file.path, stamp);
            return {Verdict::Drop};
        case QueuedKind::Released:
            return {stamp == file.ranWith ? Verdict::Drop : Verdict::Run, stamp};
        }
        return {Verdict::Drop};
    }

    void heldNow(QueuedFile& file, const platform::FileLocks::Stamp& stamp) {
        if (!file.hold.held) {
            file.hold.held = true;
            file.hold.since = now_;
            file.hold.unchangedSince = now_;
        } else if (!(stamp == file.hold.stamp)) {
            file.hold.unchangedSince = now_;
        }
        file.hold.stamp = stamp;
    }

    const WatcherDispatch& dispatch_;
    CommandRunner& runner_;
    const LogSink& log_;
    const std::chrono::steady_clock::time_point now_;
};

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

void runOne(const WatcherDispatch& dispatch, CommandRunner& runner, const LogSink& log,
            const std::string& path) {
    const WatcherDefinition& definition = dispatch.definition;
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

} // namespace

std::vector<QueuedFile> runDispatch(const WatcherDispatch& dispatch, CommandRunner& runner,
                                    const LogSink& log) {
    Dispatcher dispatcher(dispatch, runner, log);
    std::vector<QueuedFile> files = dispatch.files;
    std::vector<Look> looks;
    looks.reserve(files.size());
    if (dispatch.finalRun && dispatch.nolockWaitMs > 0) {
        // The end of the run: held files are waited for side by side, once, and nothing is put off.
        std::vector<std::string> paths;
        for (const auto& file : files)
            paths.push_back(file.path);
        const std::vector<UnlockWait> waited = runner.waitForFilesUnlock(paths, dispatch.nolockWaitMs);
        for (std::size_t i = 0; i < files.size(); ++i)
            looks.push_back(
                dispatcher.lookAtStop(files[i], i < waited.size() ? waited[i] : UnlockWait::Unlocked));
    } else {
        for (auto& file : files)
            looks.push_back(dispatcher.look(file));
    }

    const bool batch = dispatch.definition.runsOnceForAll();
    // A batch waits for every file reported in it: its files stay together, in order.
    bool batchWaits = false;
    for (std::size_t i = 0; batch && i < files.size(); ++i)
        batchWaits = batchWaits || (looks[i].verdict == Verdict::Hold && runsItself(files[i].kind));

    std::vector<QueuedFile> keep;
    std::vector<std::string> batchFiles;
    for (std::size_t i = 0; i < files.size(); ++i) {
        QueuedFile& file = files[i];
        const Look& look = looks[i];
        if (look.verdict == Verdict::Drop)
            continue;
        if (look.verdict == Verdict::Hold || batchWaits) {
            keep.push_back(std::move(file));
            continue;
        }
        if (look.verdict == Verdict::RunHeld) {
            log("Run while its writer still holds it: " + file.path, LogSeverity::Warning);
            if (!dispatch.finalRun && look.watchAfterRun)
                keep.push_back(
                    QueuedFile{.path = file.path, .kind = QueuedKind::Released, .ranWith = look.stamp});
        }
        dispatcher.settle(file.path, look.stamp);
        if (batch)
            batchFiles.push_back(file.path);
        else
            runOne(dispatch, runner, log, file.path);
    }
    if (batch)
        runBatch(dispatch, runner, log, batchFiles);
    return keep;
}

} // namespace quorandel
