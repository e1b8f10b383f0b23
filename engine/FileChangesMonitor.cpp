// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileChangesMonitor.h"

#include "engine/FileMask.h"
#include "platform/PathRules.h"

#include <string_view>
#include <unordered_set>
#include <utility>

namespace quorandel {

FileChangesMonitor::FileChangesMonitor(const EngineServices& services) : FolderMonitor(services) {}

void FileChangesMonitor::watch(const std::string& f, const std::string& extensionMask, bool watchAttributes,
                               bool watchNewFiles) {
    start(f, extensionMask, watchAttributes, watchNewFiles, nullptr, nullptr);
}

void FileChangesMonitor::watch(const std::string& f, const std::string& extensionMask, bool watchAttributes,
                               bool watchNewFiles, const FileChangesMonitor* previous) {
    start(f, extensionMask, watchAttributes, watchNewFiles, previous, nullptr);
}

void FileChangesMonitor::watch(const std::string& f, const std::string& extensionMask, bool watchAttributes,
                               bool watchNewFiles, std::vector<ListedFile> baseline) {
    start(f, extensionMask, watchAttributes, watchNewFiles, nullptr, &baseline);
}

void FileChangesMonitor::start(const std::string& f, const std::string& extensionMask, bool watchAttributes,
                               bool watchNewFiles, const FileChangesMonitor* previous,
                               std::vector<ListedFile>* baseline) {
    extensionMask_ = extensionMask.empty() ? "*.*" : extensionMask;
    watchesAttributes_ = watchAttributes;
    watchesNewFiles_ = watchNewFiles;
    keeper_.reset();
    // Watch first, list second: whatever arrives after the snapshot raises an event. Names recorded
    // from here on are changes the snapshot may not hold.
    armWatch(f);
    const std::uint64_t armedOn = watchedFileSystem();
    // Asking for the names is what starts their collection; from here on a hand-over reads just the
    // entries they name.
    takeChangedNames();
    std::vector<ListedFile> listing;
    try {
        listing = listMatchingFiles(services().directory, f, extensionMask_, watchesAttributes_);
    } catch (...) {
        discardWatch();
        throw;
    }
    auto keeper =
        std::make_shared<SnapshotKeeper>(services().directory, folder(), extensionMask_, watchesAttributes_);
    const bool takeOver = previous != nullptr && previous->keeper_ && previous->folder() == folder() &&
                          previous->extensionMask_ == extensionMask_ &&
                          previous->watchesAttributes_ == watchesAttributes_ &&
                          previous->watchesNewFiles_ == watchesNewFiles_;
    if (!takeOver && baseline == nullptr) {
        keeper->begin({std::move(listing), armedOn, {}}, true);
        keeper_ = std::move(keeper);
        startNotifier(false, keeper_);
        return;
    }
    SnapshotKeeper::State state = takeOver
                                      ? previous->keeper_->state()
                                      : SnapshotKeeper::State{inFolder(std::move(*baseline)), armedOn, {}};
    // On another file system than the snapshot, the first hand-over sorts out which files are new. A
    // baseline was saved elsewhere and earlier: its first hand-over always runs.
    bool behind = baseline != nullptr || listing.size() != state.files.size() || armedOn != state.fileSystem;
    for (std::size_t i = 0; !behind && i < listing.size(); ++i)
        behind = listing[i].path != state.files[i].path ||
                 (watchesAttributes_ && listing[i].lastWrite != state.files[i].lastWrite);
    keeper->begin(std::move(state), !behind);
    keeper_ = std::move(keeper);
    if (behind)
        // What changed meanwhile raised no event here: the first hand-over lists the whole folder.
        forgetChangedNames();
    startNotifier(behind, keeper_);
}

std::vector<ListedFile> FileChangesMonitor::inFolder(std::vector<ListedFile> baseline) const {
    // A baseline read back from elsewhere may hold anything; the snapshot holds each path once.
    const FileMask mask(extensionMask_);
    std::unordered_set<std::string> seen;
    std::vector<ListedFile> files;
    for (ListedFile& file : baseline) {
        const std::string_view path = file.path;
        if (path.size() <= folder().size() || path.substr(0, folder().size()) != folder())
            continue;
        const std::string_view name = path.substr(folder().size());
        if (platform::lastPathSeparator(name) != std::string_view::npos || !mask.matches(name) ||
            !seen.insert(file.path).second)
            continue;
        if (!watchesAttributes_)
            file.lastWrite = 0;
        files.push_back(std::move(file));
    }
    return files;
}

std::vector<std::string> FileChangesMonitor::collectNewFiles() {
    return keeper_ ? keeper_->offeredNew() : std::vector<std::string>();
}

std::vector<std::string> FileChangesMonitor::collectChangedFiles() {
    if (!watchesAttributes_ || !keeper_)
        return {};
    return keeper_->offeredChanged();
}

std::vector<ReportedFile> FileChangesMonitor::collectReportedFiles() {
    return keeper_ ? keeper_->offeredInOrder() : std::vector<ReportedFile>();
}

void FileChangesMonitor::resetFileLists() {
    if (keeper_)
        keeper_->take();
}

std::vector<ListedFile> FileChangesMonitor::snapshotFiles() const {
    return keeper_ ? keeper_->files() : std::vector<ListedFile>();
}

} // namespace quorandel
