/*
 * Keeps a snapshot of a folder's matching files (their paths, plus last-write times when
 * attributes are watched) and compares a fresh listing with it to report new and changed files.
 * MonitorFolder arms the watch, takes the first snapshot and starts the notifier. GetNewFiles and
 * GetChangedFiles share one listing, cached in listing_ until handOverStarting drops it, so both
 * judge the same read. resetAllFileLists makes that listing the new snapshot. fileIndex maps each
 * path to its position in fileList and fileData.
 */
#include "engine/UnitFileChanges.h"

namespace quorandel {

TFileChangesMonitor::TFileChangesMonitor(const EngineServices& services) : TFolderMonitor(services) {}

void TFileChangesMonitor::MonitorFolder(const std::string& f, const std::string& extensionMask,
                                        bool watchAttributes, bool watchNewFiles) {
    // An empty mask becomes "*.*", which TFileMask treats as matching every name.
    fExtensionMask = extensionMask.empty() ? "*.*" : extensionMask;
    fWatchAttributes = watchAttributes;
    fNewFiles = watchNewFiles;
    fileIndex.clear();
    fileList.clear();
    fileData.clear();
    listing_.reset();
    // Watch first, list second: whatever arrives after the snapshot raises an event.
    armWatch(f);
    // If the first listing fails, the watch is discarded and the error passed on. The notifier
    // starts only after a snapshot exists.
    try {
        takeSnapshot(listMatchingFiles(services().directory, f, fExtensionMask, fWatchAttributes));
    } catch (...) {
        discardWatch();
        throw;
    }
    startNotifier();
}

std::vector<TListedFile> TFileChangesMonitor::getFileList() {
    return listMatchingFiles(services().directory, folder(), fExtensionMask, fWatchAttributes);
}

const std::vector<TListedFile>& TFileChangesMonitor::currentListing() {
    if (!listing_)
        listing_ = getFileList();
    return *listing_;
}

std::vector<std::string> TFileChangesMonitor::GetNewFiles() {
    std::vector<std::string> result;
    for (const TListedFile& file : currentListing())
        if (!fileIndex.contains(file.path))
            result.push_back(file.path);
    return result;
}

std::vector<std::string> TFileChangesMonitor::GetChangedFiles() {
    std::vector<std::string> result;
    // Without times, no file can count as changed.
    if (!fWatchAttributes)
        return result;
    for (const TListedFile& file : currentListing()) {
        const auto found = fileIndex.find(file.path);
        if (found != fileIndex.end() && fileData[found->second].lastWrite != file.lastWrite)
            result.push_back(file.path);
    }
    return result;
}

void TFileChangesMonitor::resetAllFileLists() {
    // Reuses the cached listing, so the new snapshot holds exactly what the last GetNewFiles or
    // GetChangedFiles compared.
    std::vector<TListedFile> listing = listing_ ? std::move(*listing_) : getFileList();
    listing_.reset();
    takeSnapshot(std::move(listing));
}

void TFileChangesMonitor::handOverStarting() {
    listing_.reset();
}

void TFileChangesMonitor::takeSnapshot(std::vector<TListedFile> listing) {
    std::vector<std::string> paths;
    std::vector<TFileWatchedData> data;
    paths.reserve(listing.size());
    if (fWatchAttributes)
        data.reserve(listing.size());
    for (TListedFile& file : listing) {
        paths.push_back(std::move(file.path));
        if (fWatchAttributes)
            data.push_back({file.lastWrite});
    }
    // fileIndex is cleared before fileList is replaced, because its keys view the old strings.
    fileIndex.clear();
    fileList = std::move(paths);
    fileData = std::move(data);
    // Keys view the strings of fileList, which stays untouched until the next snapshot.
    fileIndex.reserve(fileList.size());
    for (std::size_t i = 0; i < fileList.size(); ++i)
        fileIndex.emplace(fileList[i], i);
}

} // namespace quorandel
