// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/CatchUpState.h"

#include "config/AtomicFile.h"
#include "config/Captions.h"
#include "config/FileError.h"
#include "platform/PathRules.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>
#include <unordered_set>

namespace quorandel {
namespace {

// No file carries it, nor does a time that could not be read (platform::kTimeNotRead).
constexpr std::int64_t kNeverWritten = std::numeric_limits<std::int64_t>::min() + 1;

// The file lists are not compared. A record matches any definition with the same folder, mask and
// both event flags, whatever its command.
bool sameWatcher(const CatchUpRecord& a, const CatchUpRecord& b) {
    return a.folder == b.folder && a.mask == b.mask && a.newFiles == b.newFiles &&
           a.changedFiles == b.changedFiles;
}

// After a failed save the state file on disk is older than what has run since: a start that caught up
// from it would run those files again. It is marked as not saved in place (which needs neither a
// temporary file nor a writable folder, and frees its own room first on a full disk), or else removed.
// Returns what became of it, for the log.
std::string invalidateUnsaved(const std::string& path, const std::exception& failure) {
    // A FileError reports its system error's message; any other exception gives its what() text.
    const auto* fileError = dynamic_cast<const FileError*>(&failure);
    const std::string why = fileError ? fileError->code().message() : std::string(failure.what());
    try {
        writeFileInPlace(path, formatUnsavedMark(why));
        return "the state file is marked as not saved, so the next start does not catch up from it";
    } catch (const std::exception& marking) {
        std::error_code removeError;
        // Removal is tried only when marking fails. remove returns false with no error when there
        // was no file.
        const bool removed = std::filesystem::remove(platform::nativePath(path), removeError);
        if (!removeError)
            return removed ? "the state file is removed, so the next start does not catch up from it"
                           : "there is no older state file, so the next start does not catch up";
        return "the state file could be neither marked as not saved (" + std::string(marking.what()) +
               ") nor removed (" + removeError.message() +
               "): the next start may run again the files that ran since it was saved";
    }
}

} // namespace

// integer() may throw on text that is not a number. value then stays -1 and is reported like "2"
// would be; enabled stays false.
CatchUpSetting readCatchUpSetting(const Settings& settings) {
    CatchUpSetting result;
    const std::string& text = settings.text(Setting::CatchUp);
    int value = -1;
    try {
        value = settings.integer(Setting::CatchUp);
    } catch (const std::exception&) {
    }
    if (value == 0 || value == 1)
        result.enabled = value == 1;
    else
        result.error = "CATCH_UP in " + settings.path() + ": \"" + text +
                       "\" is neither 0 nor 1; files that arrive while the program is stopped are not run";
    return result;
}

std::vector<ListedFile> snapshotToSave(std::vector<ListedFile> snapshot,
                                       const std::vector<std::string>& queued, bool watchesNewFiles,
                                       bool watchesChangedFiles) {
    // With nothing queued, or a watcher of neither event, there is nothing to hold back and the
    // snapshot is saved as listed.
    if (queued.empty() || (!watchesNewFiles && !watchesChangedFiles))
        return snapshot;
    const std::unordered_set<std::string> owed(queued.begin(), queued.end());
    std::vector<ListedFile> kept;
    kept.reserve(snapshot.size());
    for (ListedFile& file : snapshot) {
        // A watcher of both events drops a queued file as well, so it comes back as new at the
        // next start. A watcher of changes only keeps the file with kNeverWritten, which no time
        // read matches, so it comes back as changed.
        if (owed.count(file.path) != 0) {
            if (watchesNewFiles)
                continue;
            file.lastWrite = kNeverWritten;
        }
        kept.push_back(std::move(file));
    }
    return kept;
}

// Without an executor, writer_ is null and every write runs at once on the caller's thread.
CatchUpState::CatchUpState(LogSink appendLog, DispatchExecutor* executor)
    : appendLog_(std::move(appendLog)), executor_(executor),
      writer_(executor != nullptr ? executor->createLane() : nullptr) {}

CatchUpState::~CatchUpState() {
    // Waits for the writer lane, so each save or removal asked for reaches disk before the object
    // goes.
    finish();
}

void CatchUpState::write(std::function<void()> operation) {
    if (writer_)
        writer_->run(std::move(operation));
    else
        operation();
}

void CatchUpState::onUiThread(std::function<void()> step) {
    if (!executor_) {
        step();
        return;
    }
    // Holds only a weak reference to self_. Once this object and its self_ are gone, lock()
    // returns null and the step is dropped.
    executor_->post([self = std::weak_ptr<CatchUpState*>(self_), step = std::move(step)] {
        if (self.lock())
            step();
    });
}

void CatchUpState::logLater(std::string line, LogSeverity severity) {
    // The line is moved into the step, so it outlives the lane's call. appendLog_ is only reached
    // through onUiThread's check.
    onUiThread([this, line = std::move(line), severity] { appendLog_(line, severity); });
}

void CatchUpState::finish() {
    if (writer_)
        writer_->finish();
}

CatchUpRecord CatchUpState::identity(const WatcherDefinition& definition) {
    CatchUpRecord record;
    record.folder = definition.folder();
    record.mask = definition.matchMask();
    record.newFiles = definition.watchesNewFiles();
    record.changedFiles = definition.watchesChangedFiles();
    return record;
}

std::optional<std::vector<ListedFile>> CatchUpState::baseline(const std::string& definitionFile,
                                                              const WatcherDefinition& definition) {
    // With catch-up off, a starting watcher's state file is removed. Otherwise a later start with
    // catch-up on would take a snapshot that was not kept up to date.
    if (!enabled_) {
        forget(definitionFile);
        return std::nullopt;
    }
    const std::string caption = filenameToCaption(definitionFile);
    const std::string path = catchUpFilePath(definitionFile);
    // Each reason ends here: one warning naming the file, and no baseline.
    const auto noCatchUp = [&](const std::string& why) {
        appendLog_(caption + ": no catch-up of files that arrived while the program was stopped: " + path +
                       " " + why,
                   LogSeverity::Warning);
        return std::nullopt;
    };
    const auto bytes = readWholeFile(path);
    if (!bytes) {
        // A missing file is the case of a watcher's first start.
        if (bytes.error() == std::errc::no_such_file_or_directory)
            return noCatchUp("does not exist yet");
        return noCatchUp("cannot be read: " + bytes.error().message());
    }
    // The unsaved mark is checked before parsing. The mark gives the failed save's reason, which
    // parsing alone would only report as damage.
    if (const auto why = unsavedMarkReason(*bytes))
        return noCatchUp("is out of date: its last save failed (" + *why + ")");
    CatchUpRecord record;
    try {
        record = parseCatchUpRecord(*bytes);
    } catch (const std::exception& e) {
        return noCatchUp(std::string("is damaged (") + e.what() + ")");
    }
    if (!sameWatcher(record, identity(definition)))
        return noCatchUp("was saved for another folder, mask or events");
    std::vector<ListedFile> files;
    files.reserve(record.files.size());
    // The paths are moved out, and record.files is then cleared. savedFor_ keeps only the
    // identity, which needsSaveAfterStart compares.
    for (auto& file : record.files)
        files.push_back({std::move(file.path), file.lastWrite});
    record.files.clear();
    savedFor_[definitionFile] = std::move(record);
    appendLog_(caption + ": catching up on files that arrived while the program was stopped (" + path + ")");
    return files;
}

void CatchUpState::forget(const std::string& definitionFile) {
    // Erased at once, so needsSaveAfterStart finds nothing saved, even before the removal on the
    // lane has run.
    savedFor_.erase(definitionFile);
    std::string line = filenameToCaption(definitionFile) + ": its catch-up state is removed, as " +
                       (enabled_ ? "the watcher is switched off" : "CATCH_UP is off");
    // After any save still on its way, which would otherwise bring the file back.
    write([this, path = catchUpFilePath(definitionFile), line = std::move(line)]() mutable {
        std::error_code error;
        // remove returns true only when a file was there, so the line is logged only when one was
        // removed.
        if (std::filesystem::remove(platform::nativePath(path), error))
            logLater(std::move(line), LogSeverity::Info);
    });
}

bool CatchUpState::needsSaveAfterStart(const std::string& definitionFile, const WatcherDefinition& definition,
                                       bool continued) const {
    if (!enabled_)
        return false;
    const auto saved = savedFor_.find(definitionFile);
    // Example: a continued watcher whose mask changed since its record was read or saved returns
    // true, as does any start that does not continue.
    return !continued || saved == savedFor_.end() || !sameWatcher(saved->second, identity(definition));
}

void CatchUpState::save(const std::string& definitionFile, const WatcherDefinition& definition,
                        std::vector<ListedFile> snapshot, const std::vector<std::string>& queued) {
    if (!enabled_)
        return;
    CatchUpRecord record = identity(definition);
    // Recorded on the UI thread before the write has run. A failed write erases the record later
    // through onUiThread.
    savedFor_[definitionFile] = record;
    write([this, definitionFile, record = std::move(record), snapshot = std::move(snapshot),
           queued]() mutable {
        // The filtering and copying of a large snapshot happen on the lane, not the UI thread.
        snapshot = snapshotToSave(std::move(snapshot), queued, record.newFiles, record.changedFiles);
        record.files.reserve(snapshot.size());
        for (auto& file : snapshot)
            record.files.push_back({std::move(file.path), file.lastWrite});
        const std::string path = catchUpFilePath(definitionFile);
        try {
            writeFileAtomically(path, formatCatchUpRecord(record));
        } catch (const std::exception& e) {
            // invalidateUnsaved runs here on the lane before the line is posted. The log line thus
            // says what became of the file.
            logLater(filenameToCaption(definitionFile) + ": the catch-up state was not saved: " + e.what() +
                         "; " + invalidateUnsaved(path, e),
                     LogSeverity::Failure);
            // The next start must not take the file left behind for this definition's.
            onUiThread([this, definitionFile] { savedFor_.erase(definitionFile); });
        }
    });
}

} // namespace quorandel
