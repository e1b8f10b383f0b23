#pragma once

#include "engine/ChangeSource.h"
#include "engine/FolderListing.h"
#include "engine/FolderMonitor.h"
#include "engine/PathIndex.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorandel {

struct WatchedFileData {
    std::int64_t lastWrite = 0; // nanoseconds since 1970 (UTC)
};

// A folder monitor with a snapshot of the folder's matching files: tells which are new and which changed.
// Each hand-over lists the folder once: the first query after a reset or since the hand-over began takes
// the listing, later queries and the reset reuse it, so a file created meanwhile is never absorbed
// unreported.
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
    // The same, starting from baseline (a snapshot saved earlier) instead of what the folder holds now:
    // the first hand-over runs at once and reports every file new or changed against it.
    void watch(const std::string& f, const std::string& extensionMask, bool watchAttributes,
               bool watchNewFiles, std::vector<ListedFile> baseline);
    // A copy of the snapshot; lastWrite is 0 unless changed files are watched.
    std::vector<ListedFile> snapshotFiles() const;

    void setName(const std::string& caption) { name_ = caption; }
    const std::string& name() const override { return name_; }
    bool watchingNewFiles() const override { return watchesNewFiles_; }
    bool watchingAttributes() const override { return watchesAttributes_; }
    const std::string& extensionMask() const { return extensionMask_; }

    // Matching files not in the snapshot. The snapshot is left unchanged. A hand-over whose events named
    // what changed reads just those entries; after lost events or a re-armed watch the whole folder is
    // listed (and then the order is the listing's).
    std::vector<std::string> collectNewFiles() override;
    // Files in the snapshot whose last-write time differs now; empty unless changed files are watched.
    // The snapshot is left unchanged.
    std::vector<std::string> collectChangedFiles() override;
    // Renews the snapshot from what the queries read (or a fresh reading). When the folder cannot be read
    // the error is raised and the snapshot kept as it was.
    void resetFileLists() override;

protected:
    void handOverStarting() override;

private:
    // What the named entries show against the snapshot.
    struct Delta {
        std::vector<std::string> added;
        std::vector<std::int64_t> addedTimes;
        std::vector<std::string> changed;
        std::vector<std::int64_t> changedTimes;
        std::vector<std::string> removed;
    };
    // Reads the folder for this hand-over once: the named entries when the events named them all, else
    // the whole listing.
    void readFolder();
    Delta readNamed(const std::vector<std::string>& names);
    void apply(Delta delta);
    const std::vector<ListedFile>& currentListing();
    std::vector<ListedFile> listFolder();
    // Moves the names the notification collected into pendingNames_.
    void collectChangedNames();
    void takeSnapshot(std::vector<ListedFile> listing);
    // At a hand-over after the folder was armed on another file system: the snapshot of that file system
    // comes back when one was kept (files added meanwhile are new), else one is taken of what is there.
    void followFileSystem();
    bool listingMatchesSnapshot() const;

    struct Snapshot {
        std::vector<std::string> names;
        std::vector<WatchedFileData> data;
    };
    // The file system snapshotNames_ was taken on (0: not known), and the snapshots of the file systems
    // the folder lay on before, the latest few.
    std::uint64_t snapshotFileSystem_ = 0;
    static constexpr std::size_t kKeptSnapshots = 4;
    std::vector<std::pair<std::uint64_t, Snapshot>> keptSnapshots_;
    std::vector<std::string> snapshotNames_;
    std::vector<WatchedFileData> snapshotData_; // parallel to snapshotNames_ when changed files are watched
    PathIndex snapshotIndex_;
    // For each file of listing_, its position in snapshotNames_, or PathIndex::npos for a new file.
    std::vector<std::size_t> listingIndex_;
    std::optional<std::vector<ListedFile>> listing_;
    std::optional<Delta> delta_;
    // Names that events were about since the last listing; none when unknown (every time is read then).
    static constexpr std::size_t kMaxPendingNames = 4096;
    std::optional<std::vector<std::string>> pendingNames_;
    std::string extensionMask_ = "*.*";
    std::string name_;
    bool watchesAttributes_ = false;
    bool watchesNewFiles_ = false;
};

} // namespace quorandel
