// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ChangeSource.h"
#include "engine/FolderListing.h"
#include "engine/HandOverWork.h"
#include "engine/PathIndex.h"
#include "platform/Directory.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorandel {

// The snapshot of one watched folder's matching files, and the reading that compares the folder with it.
// The notifier thread reads the folder and works out the new and changed files before each hand-over
// (prepare); the UI thread's step only takes the lists (offeredNew, offeredChanged, take); after the
// step the thread renews the snapshot when they were taken, and otherwise leaves it as it was so the
// next hand-over finds the same files again (finish).
// Once the thread runs it alone writes the snapshot, always under the lock; the UI thread reads it only
// under the lock (files, state).
class SnapshotKeeper final : public HandOverWork {
public:
    struct Files {
        std::vector<std::string> names;
        std::vector<std::int64_t> times; // parallel to names when changed files are watched
    };
    // The file system a snapshot was taken on, and those of the file systems the folder lay on before.
    struct State {
        std::vector<ListedFile> files;
        std::uint64_t fileSystem = 0;
        std::vector<std::pair<std::uint64_t, Files>> kept;
    };

    // folder ends with the separator.
    SnapshotKeeper(platform::Directory& directory, std::string folder, std::string mask, bool withTimes);

    // Before the thread starts: the snapshot to compare with. namesKnown: the events from now on name
    // every change the snapshot misses, so a hand-over may read just those entries.
    void begin(State state, bool namesKnown);

    void prepare(platform::ChangeNotification& notification, std::uint64_t fileSystem) override;
    void finish() override;

    // UI thread, during the step: the lists prepared for it (empty outside a hand-over, or once taken).
    // A failure of the reading is raised by each of them, and the snapshot stays as it was.
    std::vector<std::string> offeredNew() const;
    std::vector<std::string> offeredChanged() const;
    // Both, in the order the files arrived (ReportedFile).
    std::vector<ReportedFile> offeredInOrder() const;
    void take();

    // Any thread: the snapshot as it stands, lists taken included.
    std::vector<ListedFile> files() const;
    State state() const;

private:
    // What the named entries show against the snapshot.
    struct Delta {
        std::vector<std::string> added;
        std::vector<std::int64_t> addedTimes;
        std::vector<std::string> changed;
        std::vector<std::int64_t> changedTimes;
        std::vector<std::string> removed;
        // added and changed together, in the order the events named them
        std::vector<ReportedFile> inOrder;
    };
    // The renewal a hand-over's reading leads to: a delta, or a whole listing with, for each of its
    // files, the position in the snapshot (PathIndex::npos for a new file).
    struct Update {
        std::optional<Delta> delta;
        std::vector<ListedFile> listing;
        std::vector<std::size_t> listingIndex;
    };
    struct Offer {
        bool open = false;
        bool taken = false;
        std::vector<std::string> added;
        std::vector<std::string> changed;
        std::vector<ReportedFile> inOrder;
        std::exception_ptr failure;
    };
    struct Snapshot {
        std::vector<std::string> names;
        std::vector<std::int64_t> times; // parallel to names when changed files are watched
        PathIndex index;                 // over names, which stay in place while it is used
    };

    // One of the offer's lists, under the lock: empty outside a hand-over or once taken; the reading's
    // failure is raised.
    template <typename List> List offered(List Offer::*list) const;
    void takeNames(platform::ChangeNotification& notification);
    // At a hand-over after the folder was armed on another file system: the snapshot of that file system
    // comes back when one was kept (files added meanwhile are new), else one is taken of what is there.
    void followFileSystem(std::uint64_t now);
    Update read(const std::optional<std::vector<std::string>>& names);
    Delta readNamed(const std::vector<std::string>& names);
    void offerOf(const Update& update, Offer& offer) const;
    void apply(Update update);
    void applyDelta(Delta delta);
    bool listingMatchesSnapshot(const Update& update) const;
    void assign(std::vector<std::string> names, std::vector<std::int64_t> times);
    // assign from a listing: its names, and its times when they are kept.
    void assignListing(std::vector<ListedFile> files);
    std::vector<ListedFile> filesLocked() const;

    platform::Directory& directory_;
    const std::string folder_;
    const std::string mask_;
    const bool withTimes_;

    // Written under mutex_ only; the notifier thread, the only writer once it runs, reads without it.
    mutable std::mutex mutex_;
    std::unique_ptr<Snapshot> snapshot_;
    std::uint64_t fileSystem_ = 0; // the file system the snapshot was taken on (0: not known)
    static constexpr std::size_t kKeptSnapshots = 4;
    std::vector<std::pair<std::uint64_t, Files>> kept_;
    Update update_;
    bool hasUpdate_ = false; // update_ holds the reading of the offer
    Offer offer_;

    // Notifier thread only. Names that events were about since the last reading; none when unknown
    // (every entry is read then). readNames_: those the offered reading used.
    static constexpr std::size_t kMaxPendingNames = 4096;
    std::optional<std::vector<std::string>> pendingNames_;
    std::optional<std::vector<std::string>> readNames_;
};

} // namespace quorandel
