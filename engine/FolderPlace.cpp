// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderPlace.h"

#include <map>
#include <mutex>
#include <utility>

namespace quorandel {

std::uint64_t folderPlace(std::uint64_t fileSystem, const std::string& finalPath) {
    // Numbered as first seen: exact, unlike a hash, and a program meets only a handful of places.
    static std::mutex mutex;
    static std::map<std::pair<std::uint64_t, std::string>, std::uint64_t> places;
    std::lock_guard lock(mutex);
    return places.try_emplace({fileSystem, finalPath}, places.size() + 1).first->second;
}

} // namespace quorandel
