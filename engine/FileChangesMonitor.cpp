#include "engine/FileChangesMonitor.h"

#include "engine/FileMask.h"
#include "platform/PathRules.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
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
    // Asking for the names is what starts their collection; from here on a hand-over reads just the
    // entries they name.
    takeChangedNames();
    pendingNames_.emplace();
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
    if (behind)
        // What changed meanwhile raised no event here: the first hand-over lists the whole folder.
        forgetChangedNames();
    startNotifier(behind);
}

void FileChangesMonitor::watch(const std::string& f, const std::string& extensionMask, bool watchAttributes,
                               bool watchNewFiles, std::vector<ListedFile> baseline) {
    extensionMask_ = extensionMask.empty() ? "*.*" : extensionMask;
    watchesAttributes_ = watchAttributes;
    watchesNewFiles_ = watchNewFiles;
    snapshotIndex_.clear();
    snapshotNames_.clear();
    snapshotData_.clear();
    listing_.reset();
    armWatch(f);
    snapshotFileSystem_ = watchedFileSystem();
    keptSnapshots_.clear();
    takeChangedNames();
    pendingNames_.emplace();
    try {
        // Read only for its errors: a folder or mask that cannot be listed starts nothing.
        listMatchingFiles(services().directory, f, extensionMask_, watchesAttributes_);
    } catch (...) {
        discardWatch();
        throw;
    }
    takeSnapshot(std::move(baseline));
    // What changed since the baseline raised no event: the first hand-over lists the whole folder.
    forgetChangedNames();
    startNotifier(true);
}

std::vector<ListedFile> FileChangesMonitor::snapshotFiles() const {
    std::vector<ListedFile> files;
    files.reserve(snapshotNames_.size());
    for (std::size_t i = 0; i < snapshotNames_.size(); ++i)
        files.push_back({snapshotNames_[i], watchesAttributes_ ? snapshotData_[i].lastWrite : 0});
    return files;
}

std::vector<ListedFile> FileChangesMonitor::listFolder() {
    return listMatchingFiles(services().directory, folder(), extensionMask_, watchesAttributes_);
}

void FileChangesMonitor::readFolder() {
    if (listing_ || delta_)
        return;
    collectChangedNames();
    const auto named = std::move(pendingNames_);
    // Whatever this reading misses is named again by later events; until then nothing is pending.
    pendingNames_.emplace();
    try {
        if (named)
            delta_ = readNamed(*named);
        else
            currentListing();
    } catch (...) {
        // The names taken are lost with this reading: the next one lists the whole folder.
        pendingNames_.reset();
        throw;
    }
}

FileChangesMonitor::Delta FileChangesMonitor::readNamed(const std::vector<std::string>& names) {
    platform::Directory& directory = services().directory;
    // A folder that went away would make every named file look deleted.
    if (!directory.isDirectory(folder()))
        throw std::runtime_error("The specified path was not found");
    const FileMask mask(extensionMask_);
    std::unordered_set<std::string_view> seen;
    Delta delta;
    bool vanished = false;
    for (const std::string& name : names) {
        if (!seen.insert(name).second || !mask.matches(name))
            continue;
        auto read = directory.entry(folder(), name, watchesAttributes_);
        if (!read)
            throw std::runtime_error(read.error().message());
        std::string path = folder() + name;
        const std::size_t known = snapshotIndex_.find(path);
        const auto& entry = *read;
        if (!entry || entry->directory) {
            vanished = vanished || !entry;
            if (known != PathIndex::npos)
                delta.removed.push_back(std::move(path));
        } else if (known == PathIndex::npos) {
            delta.added.push_back(std::move(path));
            delta.addedTimes.push_back(entry->lastWriteNs);
        } else if (watchesAttributes_ && snapshotData_[known].lastWrite != entry->lastWriteNs) {
            delta.changed.push_back(std::move(path));
            delta.changedTimes.push_back(entry->lastWriteNs);
        }
    }
    if (vanished && !directory.isDirectory(folder()))
        throw std::runtime_error("The specified path was not found");
    return delta;
}

void FileChangesMonitor::apply(Delta delta) {
    for (const std::string& path : delta.removed) {
        const std::size_t at = snapshotIndex_.find(path);
        if (at == PathIndex::npos)
            continue;
        // The last entry takes the place of the removed one: no shifting of a large snapshot.
        const std::size_t last = snapshotNames_.size() - 1;
        snapshotIndex_.erase(at);
        if (at != last) {
            snapshotIndex_.renumber(last, at);
            snapshotNames_[at] = std::move(snapshotNames_[last]);
            if (watchesAttributes_)
                snapshotData_[at] = snapshotData_[last];
        }
        snapshotNames_.pop_back();
        if (watchesAttributes_)
            snapshotData_.pop_back();
    }
    for (std::size_t i = 0; i < delta.changed.size(); ++i)
        if (const std::size_t at = snapshotIndex_.find(delta.changed[i]); at != PathIndex::npos)
            snapshotData_[at].lastWrite = delta.changedTimes[i];
    for (std::size_t i = 0; i < delta.added.size(); ++i) {
        snapshotNames_.push_back(std::move(delta.added[i]));
        if (watchesAttributes_)
            snapshotData_.push_back({delta.addedTimes[i]});
        snapshotIndex_.insert(snapshotNames_.size() - 1);
    }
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
    readFolder();
    if (delta_)
        return delta_->added;
    std::vector<std::string> result;
    const auto& listing = *listing_;
    for (std::size_t i = 0; i < listing.size(); ++i)
        if (listingIndex_[i] == PathIndex::npos)
            result.push_back(listing[i].path);
    return result;
}

std::vector<std::string> FileChangesMonitor::collectChangedFiles() {
    std::vector<std::string> result;
    if (!watchesAttributes_)
        return result;
    readFolder();
    if (delta_)
        return delta_->changed;
    const auto& listing = *listing_;
    for (std::size_t i = 0; i < listing.size(); ++i) {
        const std::size_t known = listingIndex_[i];
        if (known != PathIndex::npos && snapshotData_[known].lastWrite != listing[i].lastWrite)
            result.push_back(listing[i].path);
    }
    return result;
}

void FileChangesMonitor::resetFileLists() {
    readFolder();
    if (delta_) {
        apply(std::move(*delta_));
        delta_.reset();
        return;
    }
    if (listingMatchesSnapshot()) {
        // The same files in the same order: only their times can have moved, and the index stays valid.
        if (watchesAttributes_)
            for (std::size_t i = 0; i < listing_->size(); ++i)
                snapshotData_[i].lastWrite = (*listing_)[i].lastWrite;
        listing_.reset();
        return;
    }
    std::vector<ListedFile> listing = std::move(*listing_);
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
    delta_.reset();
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
