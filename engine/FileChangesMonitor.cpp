#include "engine/FileChangesMonitor.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace quorandel {

FileChangesMonitor::FileChangesMonitor(const EngineServices& services) : FolderMonitor(services) {}

void FileChangesMonitor::watch(const std::string& f, const std::string& extensionMask, bool watchAttributes,
                               bool watchNewFiles) {
    watch(f, extensionMask, watchAttributes, watchNewFiles, nullptr);
}

void FileChangesMonitor::watch(const std::string& f, const std::string& extensionMask, bool watchAttributes,
                               bool watchNewFiles, const FileChangesMonitor* previous) {
    extensionMask_ = extensionMask.empty() ? "*.*" : extensionMask;
    watchesAttributes_ = watchAttributes;
    watchesNewFiles_ = watchNewFiles;
    snapshotIndex_.clear();
    snapshotNames_.clear();
    snapshotData_.clear();
    listing_.reset();
    // Watch first, list second: whatever arrives after the snapshot raises an event. Names recorded
    // from here on are changes the snapshot may not hold.
    armWatch(f);
    snapshotFileSystem_ = watchedFileSystem();
    keptSnapshots_.clear();
    // Only a watcher that reports changed files needs the names; asking for them is what starts their
    // collection.
    pendingNames_.reset();
    if (watchesAttributes_) {
        takeChangedNames();
        pendingNames_.emplace();
    }
    std::vector<ListedFile> listing;
    try {
        listing = listMatchingFiles(services().directory, f, extensionMask_, watchesAttributes_);
    } catch (...) {
        discardWatch();
        throw;
    }
    const bool takeOver =
        previous != nullptr && previous->folder() == folder() && previous->extensionMask_ == extensionMask_ &&
        previous->watchesAttributes_ == watchesAttributes_ && previous->watchesNewFiles_ == watchesNewFiles_;
    if (!takeOver) {
        takeSnapshot(std::move(listing));
        startNotifier();
        return;
    }
    snapshotNames_ = previous->snapshotNames_;
    snapshotData_ = previous->snapshotData_;
    snapshotIndex_.assign(snapshotNames_);
    keptSnapshots_ = previous->keptSnapshots_;
    const std::uint64_t armedOn = std::exchange(snapshotFileSystem_, previous->snapshotFileSystem_);
    // On another file system than the snapshot, the first hand-over sorts out which files are new.
    bool behind = listing.size() != snapshotNames_.size() || armedOn != snapshotFileSystem_;
    for (std::size_t i = 0; !behind && i < listing.size(); ++i)
        behind = listing[i].path != snapshotNames_[i] ||
                 (watchesAttributes_ && listing[i].lastWrite != snapshotData_[i].lastWrite);
    if (behind && watchesAttributes_)
        // What changed meanwhile raised no event here: the first hand-over reads every time.
        forgetChangedNames();
    startNotifier(behind);
}

std::vector<ListedFile> FileChangesMonitor::listFolder() {
    if (!watchesAttributes_)
        return listMatchingFiles(services().directory, folder(), extensionMask_, false);
    // Only a file that is new, or that an event named since the last listing, can have a time other than
    // the one the snapshot holds: read just those times.
    collectChangedNames();
    const auto changed = std::move(pendingNames_);
    // Whatever this listing misses is named again by later events; until then nothing is pending.
    pendingNames_.emplace();
    if (!changed)
        return listMatchingFiles(services().directory, folder(), extensionMask_, true);
    const std::unordered_set<std::string_view> changedNames(changed->begin(), changed->end());
    std::string path = folder();
    const std::size_t prefix = path.size();
    std::size_t cursor = 0;
    const auto timeWanted = [&](std::string_view name) {
        path.resize(prefix);
        path.append(name);
        const bool known = snapshotIndex_.find(path, cursor) != PathIndex::npos;
        return !known || changedNames.contains(name);
    };
    std::vector<ListedFile> listing;
    try {
        listing = listMatchingFiles(services().directory, folder(), extensionMask_, true, timeWanted);
    } catch (...) {
        // The names taken are lost with this listing: the next one reads every time.
        pendingNames_.reset();
        throw;
    }
    cursor = 0;
    for (ListedFile& file : listing)
        if (file.lastWrite == platform::kTimeNotRead)
            file.lastWrite = snapshotData_[snapshotIndex_.find(file.path, cursor)].lastWrite;
    return listing;
}

const std::vector<ListedFile>& FileChangesMonitor::currentListing() {
    if (!listing_) {
        listing_ = listFolder();
        listingIndex_.clear();
        listingIndex_.reserve(listing_->size());
        std::size_t cursor = 0;
        for (const ListedFile& file : *listing_)
            listingIndex_.push_back(snapshotIndex_.find(file.path, cursor));
    }
    return *listing_;
}

std::vector<std::string> FileChangesMonitor::collectNewFiles() {
    std::vector<std::string> result;
    const auto& listing = currentListing();
    for (std::size_t i = 0; i < listing.size(); ++i)
        if (listingIndex_[i] == PathIndex::npos)
            result.push_back(listing[i].path);
    return result;
}

std::vector<std::string> FileChangesMonitor::collectChangedFiles() {
    std::vector<std::string> result;
    if (!watchesAttributes_)
        return result;
    const auto& listing = currentListing();
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const std::size_t known = listingIndex_[i];
        if (known != PathIndex::npos && snapshotData_[known].lastWrite != listing[i].lastWrite)
            result.push_back(listing[i].path);
    }
    return result;
}

void FileChangesMonitor::resetFileLists() {
    if (listing_ && listingMatchesSnapshot()) {
        // The same files in the same order: only their times can have moved, and the index stays valid.
        if (watchesAttributes_)
            for (std::size_t i = 0; i < listing_->size(); ++i)
                snapshotData_[i].lastWrite = (*listing_)[i].lastWrite;
        listing_.reset();
        return;
    }
    std::vector<ListedFile> listing = listing_ ? std::move(*listing_) : listFolder();
    listing_.reset();
    takeSnapshot(std::move(listing));
}

bool FileChangesMonitor::listingMatchesSnapshot() const {
    if (listingIndex_.size() != snapshotNames_.size())
        return false;
    for (std::size_t i = 0; i < listingIndex_.size(); ++i)
        if (listingIndex_[i] != i)
            return false;
    return true;
}

void FileChangesMonitor::handOverStarting() {
    listing_.reset();
    // Taken at every hand-over, also one that lists nothing (a dispatch holding it back), so the names
    // never pile up in the notification.
    collectChangedNames();
    followFileSystem();
}

void FileChangesMonitor::followFileSystem() {
    const std::uint64_t now = watchedFileSystem();
    if (now == 0 || now == snapshotFileSystem_)
        return;
    if (snapshotFileSystem_ == 0) {
        snapshotFileSystem_ = now;
        return;
    }
    auto kept = std::find_if(keptSnapshots_.begin(), keptSnapshots_.end(),
                             [now](const auto& entry) { return entry.first == now; });
    // Listed before anything changes: a listing that fails leaves all as it was for the next hand-over.
    std::optional<std::vector<ListedFile>> fresh;
    if (kept == keptSnapshots_.end())
        fresh = listMatchingFiles(services().directory, folder(), extensionMask_, watchesAttributes_);
    Snapshot current{std::move(snapshotNames_), std::move(snapshotData_)};
    snapshotIndex_.clear();
    // The names the events gave belong to the other file system: read every time once.
    pendingNames_.reset();
    if (fresh) {
        takeSnapshot(std::move(*fresh));
    } else {
        snapshotNames_ = std::move(kept->second.names);
        snapshotData_ = std::move(kept->second.data);
        snapshotIndex_.assign(snapshotNames_);
        keptSnapshots_.erase(kept);
    }
    keptSnapshots_.emplace_back(snapshotFileSystem_, std::move(current));
    if (keptSnapshots_.size() > kKeptSnapshots)
        keptSnapshots_.erase(keptSnapshots_.begin());
    snapshotFileSystem_ = now;
}

void FileChangesMonitor::collectChangedNames() {
    if (!watchesAttributes_)
        return;
    auto taken = takeChangedNames();
    if (!taken || !pendingNames_) {
        pendingNames_.reset();
        return;
    }
    pendingNames_->insert(pendingNames_->end(), std::make_move_iterator(taken->begin()),
                          std::make_move_iterator(taken->end()));
    // Beyond the folder's size a full read of the times costs no more than the names would.
    if (pendingNames_->size() > std::max<std::size_t>(kMaxPendingNames, snapshotNames_.size()))
        pendingNames_.reset();
}

void FileChangesMonitor::takeSnapshot(std::vector<ListedFile> listing) {
    std::vector<std::string> paths;
    std::vector<WatchedFileData> data;
    paths.reserve(listing.size());
    if (watchesAttributes_)
        data.reserve(listing.size());
    for (ListedFile& file : listing) {
        paths.push_back(std::move(file.path));
        if (watchesAttributes_)
            data.push_back({file.lastWrite});
    }
    snapshotIndex_.clear();
    snapshotNames_ = std::move(paths);
    snapshotData_ = std::move(data);
    // The index refers to the strings of snapshotNames_, which stay untouched until the next snapshot.
    snapshotIndex_.assign(snapshotNames_);
}

} // namespace quorandel
