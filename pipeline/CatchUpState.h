// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/CatchUpFile.h"
#include "config/Settings.h"
#include "config/WatcherDefinition.h"
#include "engine/FolderListing.h"
#include "pipeline/DispatchExecutor.h"
#include "pipeline/LogSink.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorandel {

// CATCH_UP as the start reads it: 1 on, 0 off; anything else is reported and counts as off.
struct CatchUpSetting {
    bool enabled = false;
    std::string error;
};
CatchUpSetting readCatchUpSetting(const Settings& settings);

// The snapshot a watcher saves while files are queued for it: those files were reported but have not
// run, so they are kept out of what it has seen (new files) or marked with a time no file has (changed
// files), and the next start reports them again.
std::vector<ListedFile> snapshotToSave(std::vector<ListedFile> snapshot,
                                       const std::vector<std::string>& queued, bool watchesNewFiles,
                                       bool watchesChangedFiles);

// Each watcher's snapshot kept beside its definition file across runs, so that files that arrive while
// the program is stopped run at its next start. UI thread; with an executor the files are written on a
// lane of their own, in the order they were asked for, so a large folder's save never holds the UI thread.
class CatchUpState {
public:
    explicit CatchUpState(LogSink appendLog, DispatchExecutor* executor = nullptr);
    CatchUpState(const CatchUpState&) = delete;
    CatchUpState& operator=(const CatchUpState&) = delete;
    ~CatchUpState();

    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }

    // The saved snapshot a watcher starts from when its state file is whole and was saved for this very
    // definition; otherwise none, and the log says why.
    std::optional<std::vector<ListedFile>> baseline(const std::string& definitionFile,
                                                    const WatcherDefinition& definition);
    // A watcher started: one that neither continues its saved state nor the snapshot of the monitor it
    // replaces saves its fresh snapshot at once, so a crash before its first dispatch loses nothing.
    bool needsSaveAfterStart(const std::string& definitionFile, const WatcherDefinition& definition,
                             bool continued) const;
    // A state that is not kept up to date would make a later start run again what ran meanwhile: the
    // state of a watcher switched off, or of every watcher that starts while catch-up is off, is removed.
    void forget(const std::string& definitionFile);
    // Replaces the watcher's state file; a failure is logged.
    void save(const std::string& definitionFile, const WatcherDefinition& definition,
              std::vector<ListedFile> snapshot, const std::vector<std::string>& queued);
    // Returns once every save and removal asked for so far is on disk (the end of the session).
    void finish();

private:
    static CatchUpRecord identity(const WatcherDefinition& definition);

    // Runs a file operation in order with the others: on the writer lane, or here without one.
    void write(std::function<void()> operation);
    // step runs on the UI thread (at once without an executor), unless this is gone by then.
    void onUiThread(std::function<void()> step);
    // From the writer lane: a line for the log, written on the UI thread.
    void logLater(std::string line, LogSeverity severity);

    LogSink appendLog_;
    DispatchExecutor* executor_ = nullptr;
    std::unique_ptr<DispatchExecutor::Lane> writer_;
    // Posted steps find this object gone once it is.
    std::shared_ptr<CatchUpState*> self_ = std::make_shared<CatchUpState*>(this);
    bool enabled_ = false;
    // What each watcher's state file was last saved (or read) for: its folder, mask and events.
    std::map<std::string, CatchUpRecord> savedFor_;
};

} // namespace quorandel
