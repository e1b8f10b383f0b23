// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ChangeSource.h"
#include "engine/FolderListing.h"
#include "engine/FolderMonitor.h"
#include "engine/SnapshotKeeper.h"

#include <memory>
#include <string>
#include <vector>

namespace quorandel {

// A folder monitor with a snapshot of the folder's matching files: tells which are new and which changed.
// Its notifier thread reads the folder and compares it with the snapshot before each hand-over; the
// hand-over's step only takes the finished lists, and the thread renews the snapshot once they were
// taken. Each hand-over reads the folder once, so a file created meanwhile is never absorbed unreported.
class FileChangesMonitor : public FolderMonitor, public ChangeSource {
public:
    explicit FileChangesMonitor(const EngineServices& services);

    // Takes the first snapshot and starts the notifier thread. A listing error is raised and then no
    // thread is started. An empty mask means "*.*".
    void watch(const std::string& f, const std::string& extensionMask, bool watchAttributes,
               bool watchNewFiles);
    // The same, taking over the snapshot of the monitor this one replaces when it watched the same folder
    // with the same mask and flags: files that arrived or changed while neither watched are then reported
    // by a first hand-over instead of being absorbed into a fresh snapshot.
    void watch(const std::string& f, const std::string& extensionMask, bool watchAttributes,
               bool watchNewFiles, const FileChangesMonitor* previous);
    // The same, with baseline (a snapshot saved earlier, as snapshotFiles() gave it) as the snapshot: the
    // first hand-over runs at once and reports every file new or changed against it. Entries that cannot
    // be in the folder are left out.
    void watch(const std::string& f, const std::string& extensionMask, bool watchAttributes,
               bool watchNewFiles, std::vector<ListedFile> baseline);

    void setName(const std::string& caption) { name_ = caption; }
    const std::string& name() const override { return name_; }
    bool watchingNewFiles() const override { return watchesNewFiles_; }
    bool watchingAttributes() const override { return watchesAttributes_; }
    const std::string& extensionMask() const { return extensionMask_; }

    // During a hand-over: matching files not in the snapshot. A hand-over whose events named what changed
    // read just those entries; after lost events or a re-armed watch the whole folder was listed (and
    // then the order is the listing's). Empty outside a hand-over: the next one finds the files.
    std::vector<std::string> collectNewFiles() override;
    // Files in the snapshot whose last-write time differs now; empty unless changed files are watched.
    std::vector<std::string> collectChangedFiles() override;
    // In the order their events came; after a whole listing, by last-write time, then by name.
    std::vector<ReportedFile> collectReportedFiles() override;
    // Takes the lists: the snapshot is renewed from this hand-over's reading. Lists never taken are
    // found again by the next hand-over. When the folder could not be read the error is raised and the
    // snapshot kept as it was.
    void resetFileLists() override;

    // A copy of the snapshot (lastWrite 0 when changed files are not watched); any time, any thread.
    std::vector<ListedFile> snapshotFiles() const;

private:
    void start(const std::string& f, const std::string& extensionMask, bool watchAttributes,
               bool watchNewFiles, const FileChangesMonitor* previous, std::vector<ListedFile>* baseline);
    std::vector<ListedFile> inFolder(std::vector<ListedFile> baseline) const;

    std::shared_ptr<SnapshotKeeper> keeper_;
    std::string extensionMask_ = "*.*";
    std::string name_;
    bool watchesAttributes_ = false;
    bool watchesNewFiles_ = false;
};

} // namespace quorandel
