// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/SnapshotKeeper.h"

#include "base/NaturalOrder.h"
#include "engine/FileMask.h"
#include "engine/FolderError.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace quorandel {

SnapshotKeeper::SnapshotKeeper(platform::Directory& directory, std::string folder, std::string mask,
                               bool withTimes)
    : directory_(directory), folder_(std::move(folder)), mask_(std::move(mask)), withTimes_(withTimes),
      snapshot_(std::make_unique<Snapshot>()) {}

// With namesKnown the pending list starts empty and events fill it. Without it there is no list,
// and the first reading lists the whole folder.
void SnapshotKeeper::begin(State state, bool namesKnown) {
    std::lock_guard lock(mutex_);
    assignListing(std::move(state.files));
    fileSystem_ = state.fileSystem;
    kept_ = std::move(state.kept);
    if (namesKnown)
        pendingNames_.emplace();
    else
        pendingNames_.reset();
}

// Runs on the notifier thread. The reading itself holds no lock; only publishing the update and
// the offer does. takeNames must come before followFileSystem, because a change of file system
// drops the names just taken.
void SnapshotKeeper::prepare(platform::ChangeNotification& notification, std::uint64_t fileSystem) {
    Offer offer;
    Update update;
    bool readOk = false;
    try {
        // Taken at every hand-over, so the names never pile up in the notification.
        takeNames(notification);
        followFileSystem(fileSystem);
        // The names this reading uses are kept so that finish can give them back if the lists are
        // not taken.
        readNames_ = std::move(pendingNames_);
        // Whatever this reading misses is named again by later events; until then nothing is pending.
        pendingNames_.emplace();
        update = read(readNames_);
        offerOf(update, offer);
        readOk = true;
    } catch (...) {
        // The names taken are lost with this reading: the next one lists the whole folder.
        pendingNames_.reset();
        readNames_.reset();
        update = Update{};
        offer = Offer{};
        offer.failure = std::current_exception();
    }
    // The offer opens even when the reading failed, so each offered list raises the failure during
    // the step and finish closes the offer.
    offer.open = true;
    std::lock_guard lock(mutex_);
    update_ = std::move(update);
    // hasUpdate_ is true only after a successful reading; finish and filesLocked use it to tell a
    // real update from an empty one.
    hasUpdate_ = readOk;
    offer_ = std::move(offer);
}

void SnapshotKeeper::finish() {
    std::lock_guard lock(mutex_);
    if (!offer_.open)
        return;
    const bool taken = offer_.taken && hasUpdate_;
    const bool readOk = hasUpdate_;
    offer_ = Offer{};
    Update update = std::move(update_);
    update_ = Update{};
    hasUpdate_ = false;
    // Applied while still under the lock, because files and state read the snapshot under it from
    // the UI thread.
    if (taken) {
        apply(std::move(update));
        readNames_.reset();
        return;
    }
    // A failed reading has already dropped the pending names in prepare. Otherwise: after a full
    // listing, pending becomes unknown so the next reading lists everything again; after a named
    // reading, those names go back into the pending list, unless it is unknown.
    if (!readOk)
        return;
    // Not taken: the snapshot stays, and the next reading must look at these entries again.
    if (!readNames_)
        pendingNames_.reset();
    else if (pendingNames_)
        pendingNames_->insert(pendingNames_->end(), std::make_move_iterator(readNames_->begin()),
                              std::make_move_iterator(readNames_->end()));
    readNames_.reset();
}

// Returns a copy made under the lock. A failure is raised again on every call, not only the first.
template <typename List> List SnapshotKeeper::offered(List Offer::*list) const {
    std::lock_guard lock(mutex_);
    if (offer_.failure)
        std::rethrow_exception(offer_.failure);
    if (!offer_.open || offer_.taken)
        return {};
    return offer_.*list;
}

std::vector<std::string> SnapshotKeeper::offeredNew() const {
    return offered(&Offer::added);
}

std::vector<std::string> SnapshotKeeper::offeredChanged() const {
    return offered(&Offer::changed);
}

std::vector<ReportedFile> SnapshotKeeper::offeredInOrder() const {
    return offered(&Offer::inOrder);
}

void SnapshotKeeper::take() {
    std::lock_guard lock(mutex_);
    if (offer_.failure)
        std::rethrow_exception(offer_.failure);
    // Outside an open offer, take has no effect.
    if (offer_.open)
        offer_.taken = true;
}

std::vector<ListedFile> SnapshotKeeper::files() const {
    std::lock_guard lock(mutex_);
    return filesLocked();
}

SnapshotKeeper::State SnapshotKeeper::state() const {
    std::lock_guard lock(mutex_);
    return State{filesLocked(), fileSystem_, kept_};
}

// Builds the files as they will stand once a taken update is applied. A taken full listing is
// returned as it is. A taken delta is folded over the snapshot: removed paths are skipped, changed
// times replace the old ones, and added files come last.
std::vector<ListedFile> SnapshotKeeper::filesLocked() const {
    // Lists taken by a step that the thread has not yet applied count as applied.
    const Update* pending = offer_.taken && hasUpdate_ ? &update_ : nullptr;
    if (pending && !pending->delta)
        return pending->listing;
    std::unordered_set<std::string_view> removed;
    std::unordered_map<std::string_view, std::int64_t> changed;
    if (pending) {
        removed.insert(pending->delta->removed.begin(), pending->delta->removed.end());
        for (std::size_t i = 0; i < pending->delta->changed.size(); ++i)
            changed.emplace(pending->delta->changed[i], pending->delta->changedTimes[i]);
    }
    const Snapshot& snapshot = *snapshot_;
    std::vector<ListedFile> files;
    files.reserve(snapshot.names.size() + (pending ? pending->delta->added.size() : 0));
    for (std::size_t i = 0; i < snapshot.names.size(); ++i) {
        const std::string& name = snapshot.names[i];
        // Checking empty() first avoids hashing every name when nothing was removed.
        if (!removed.empty() && removed.count(name) != 0)
            continue;
        std::int64_t time = withTimes_ ? snapshot.times[i] : 0;
        if (const auto moved = changed.find(name); moved != changed.end())
            time = moved->second;
        files.push_back({name, time});
    }
    if (pending)
        for (std::size_t i = 0; i < pending->delta->added.size(); ++i)
            files.push_back({pending->delta->added[i], withTimes_ ? pending->delta->addedTimes[i] : 0});
    return files;
}

// If the notification cannot name its changes, or the pending names are already unknown, they stay
// unknown. The cap is the larger of kMaxPendingNames and the snapshot size: a folder of 10,000
// files drops the names beyond 10,000, and a folder of 100 files beyond 4096.
void SnapshotKeeper::takeNames(platform::ChangeNotification& notification) {
    auto taken = notification.takeChangedNames();
    if (!taken || !pendingNames_) {
        pendingNames_.reset();
        return;
    }
    pendingNames_->insert(pendingNames_->end(), std::make_move_iterator(taken->begin()),
                          std::make_move_iterator(taken->end()));
    // Beyond the folder's size a full read of the times costs no more than the names would.
    if (pendingNames_->size() > std::max<std::size_t>(kMaxPendingNames, snapshot_->names.size()))
        pendingNames_.reset();
}

void SnapshotKeeper::followFileSystem(std::uint64_t now) {
    // 0 means the file system is not known, so nothing is switched. The first known value is only
    // recorded.
    if (now == 0 || now == fileSystem_)
        return;
    if (fileSystem_ == 0) {
        std::lock_guard lock(mutex_);
        fileSystem_ = now;
        return;
    }
    auto kept =
        std::find_if(kept_.begin(), kept_.end(), [now](const auto& entry) { return entry.first == now; });
    // Listed before anything changes: a listing that fails leaves all as it was for the next hand-over.
    std::optional<std::vector<ListedFile>> fresh;
    if (kept == kept_.end())
        fresh = listMatchingFiles(directory_, folder_, mask_, withTimes_);
    std::lock_guard lock(mutex_);
    // The current snapshot is moved out and replaced just below, before the lock is released, so
    // no reader sees its emptied vectors.
    Files current{std::move(snapshot_->names), std::move(snapshot_->times)};
    // The names the events gave belong to the other file system: read every time once.
    pendingNames_.reset();
    if (fresh) {
        assignListing(std::move(*fresh));
    } else {
        assign(std::move(kept->second.names), std::move(kept->second.times));
        kept_.erase(kept);
    }
    // The replaced snapshot is kept under the file system it was taken on. A fifth kept entry
    // pushes out the oldest.
    kept_.emplace_back(fileSystem_, std::move(current));
    if (kept_.size() > kKeptSnapshots)
        kept_.erase(kept_.begin());
    fileSystem_ = now;
}

// With names known, only those entries are read. Otherwise the whole folder is listed, and each
// file's snapshot position is found by the cursor walk, which is quick when the folder lists in
// snapshot order.
SnapshotKeeper::Update SnapshotKeeper::read(const std::optional<std::vector<std::string>>& names) {
    Update update;
    if (names) {
        update.delta = readNamed(*names);
        return update;
    }
    update.listing = listMatchingFiles(directory_, folder_, mask_, withTimes_);
    update.listingIndex.reserve(update.listing.size());
    std::size_t cursor = 0;
    for (const ListedFile& file : update.listing)
        update.listingIndex.push_back(snapshot_->index.find(file.path, cursor));
    return update;
}

// Each name counts once and only when it matches the mask. A failed entry read aborts the whole
// reading. A missing entry, or a directory, removes a known path. New paths are added, and known
// paths with a different time count as changed.
SnapshotKeeper::Delta SnapshotKeeper::readNamed(const std::vector<std::string>& names) {
    const auto notFound = [] {
        return FolderError("The specified path was not found",
                           std::make_error_code(std::errc::no_such_file_or_directory));
    };
    // A folder that went away would make every named file look deleted.
    if (!directory_.isDirectory(folder_))
        throw notFound();
    const FileMask mask(mask_);
    const Snapshot& snapshot = *snapshot_;
    std::unordered_set<std::string_view> seen;
    Delta delta;
    bool vanished = false;
    for (const std::string& name : names) {
        if (!seen.insert(name).second || !mask.matches(name))
            continue;
        auto read = directory_.entry(folder_, name, withTimes_);
        if (!read)
            throw FolderError(read.error().message(), read.error());
        // folder_ ends with the separator, so appending the name gives the full path that the
        // snapshot indexes.
        std::string path = folder_ + name;
        const std::size_t known = snapshot.index.find(path);
        const auto& entry = *read;
        if (!entry || entry->directory) {
            vanished = vanished || !entry;
            if (known != PathIndex::npos)
                delta.removed.push_back(std::move(path));
        } else if (known == PathIndex::npos) {
            delta.inOrder.push_back({path, true});
            delta.added.push_back(std::move(path));
            delta.addedTimes.push_back(entry->lastWriteNs);
        } else if (withTimes_ && snapshot.times[known] != entry->lastWriteNs) {
            delta.inOrder.push_back({path, false});
            delta.changed.push_back(std::move(path));
            delta.changedTimes.push_back(entry->lastWriteNs);
        }
    }
    // Checked again only if some entry was missing: a folder removed during the reading would
    // otherwise turn every named file into a deletion.
    if (vanished && !directory_.isDirectory(folder_))
        throw notFound();
    return delta;
}

// A delta's lists are copied as they are, in event order. For a full listing, npos marks a new
// file, and a differing time marks a changed one.
void SnapshotKeeper::offerOf(const Update& update, Offer& offer) const {
    if (update.delta) {
        offer.added = update.delta->added;
        offer.changed = update.delta->changed;
        offer.inOrder = update.delta->inOrder;
        return;
    }
    const Snapshot& snapshot = *snapshot_;
    struct Found {
        const ListedFile* file;
        bool isNew;
        std::int64_t time;
    };
    std::vector<Found> found;
    for (std::size_t i = 0; i < update.listing.size(); ++i) {
        const std::size_t known = update.listingIndex[i];
        const ListedFile& file = update.listing[i];
        if (known == PathIndex::npos) {
            offer.added.push_back(file.path);
            found.push_back({&file, true, file.lastWrite});
        } else if (withTimes_ && snapshot.times[known] != file.lastWrite) {
            offer.changed.push_back(file.path);
            found.push_back({&file, false, file.lastWrite});
        }
    }
    // A listing tells no arrival order: the last-write time is the best guess, then the name as people
    // count. Without times in the snapshot, only the few new files are asked for theirs.
    if (!withTimes_)
        for (Found& file : found) {
            // substr strips the folder prefix to give the entry name. If the entry cannot be read,
            // the time is 0, which sorts that file first.
            const auto entry = directory_.entry(folder_, file.file->path.substr(folder_.size()), true);
            file.time = entry && *entry ? (*entry)->lastWriteNs : 0;
        }
    // stable_sort keeps listing order for files that neither the time nor naturalLess separates.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.time != b.time)
            return a.time < b.time;
        return naturalLess(a.file->path, b.file->path);
    });
    offer.inOrder.reserve(found.size());
    for (const Found& file : found)
        offer.inOrder.push_back({file.file->path, file.isNew});
}

void SnapshotKeeper::apply(Update update) {
    if (update.delta) {
        applyDelta(std::move(*update.delta));
        return;
    }
    // Same length and each file at its own position: the index is left as it is.
    if (listingMatchesSnapshot(update)) {
        // The same files in the same order: only their times can have moved, and the index stays valid.
        if (withTimes_)
            for (std::size_t i = 0; i < update.listing.size(); ++i)
                snapshot_->times[i] = update.listing[i].lastWrite;
        return;
    }
    assignListing(std::move(update.listing));
}

// Removal moves the last entry into the freed position. index.erase must come before renumber, and
// renumber before the move, because renumber hashes the path still standing at last. For names [a,
// b, c], removing a gives [c, b].
void SnapshotKeeper::applyDelta(Delta delta) {
    Snapshot& snapshot = *snapshot_;
    for (const std::string& path : delta.removed) {
        const std::size_t at = snapshot.index.find(path);
        if (at == PathIndex::npos)
            continue;
        // The last entry takes the place of the removed one: no shifting of a large snapshot.
        const std::size_t last = snapshot.names.size() - 1;
        snapshot.index.erase(at);
        if (at != last) {
            snapshot.index.renumber(last, at);
            snapshot.names[at] = std::move(snapshot.names[last]);
            if (withTimes_)
                snapshot.times[at] = snapshot.times[last];
        }
        snapshot.names.pop_back();
        if (withTimes_)
            snapshot.times.pop_back();
    }
    // Paths not in the snapshot are skipped. readNamed fills changed only when times are kept, so
    // times is never written without them.
    for (std::size_t i = 0; i < delta.changed.size(); ++i)
        if (const std::size_t at = snapshot.index.find(delta.changed[i]); at != PathIndex::npos)
            snapshot.times[at] = delta.changedTimes[i];
    // Each path is appended before insert is called, so insert finds it at the new last position.
    // The index holds the vector itself, not its buffer, so a reallocation by push_back does not
    // invalidate it.
    for (std::size_t i = 0; i < delta.added.size(); ++i) {
        snapshot.names.push_back(std::move(delta.added[i]));
        if (withTimes_)
            snapshot.times.push_back(delta.addedTimes[i]);
        snapshot.index.insert(snapshot.names.size() - 1);
    }
}

// True only when the listing has the snapshot's length and file i stands at snapshot position i
// for every i.
bool SnapshotKeeper::listingMatchesSnapshot(const Update& update) const {
    if (update.listingIndex.size() != snapshot_->names.size())
        return false;
    for (std::size_t i = 0; i < update.listingIndex.size(); ++i)
        if (update.listingIndex[i] != i)
            return false;
    return true;
}

void SnapshotKeeper::assignListing(std::vector<ListedFile> files) {
    std::vector<std::string> names;
    std::vector<std::int64_t> times;
    names.reserve(files.size());
    for (ListedFile& file : files) {
        names.push_back(std::move(file.path));
        if (withTimes_)
            times.push_back(file.lastWrite);
    }
    assign(std::move(names), std::move(times));
}

void SnapshotKeeper::assign(std::vector<std::string> names, std::vector<std::int64_t> times) {
    auto fresh = std::make_unique<Snapshot>();
    fresh->names = std::move(names);
    fresh->times = std::move(times);
    // The index refers to the strings of names, which stay in place until the next snapshot.
    fresh->index.assign(fresh->names);
    snapshot_ = std::move(fresh);
}

} // namespace quorandel
