// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/PosixDirectory.h"

#include "platform/PathRules.h"
#include "platform/linux/ErrnoCode.h"
#include "platform/linux/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace quorandel::platform_linux {
namespace {

// The number of entries needing fstatat from which the work is spread over threads. For example,
// 4095 stats all stay on the calling thread.
constexpr std::size_t kParallelFrom = 4096;

} // namespace

platform::Result<std::vector<platform::DirectoryEntry>>
PosixDirectory::list(const std::string& folder, const std::function<bool(std::string_view name)>& wanted,
                     bool withTimes, const std::function<bool(std::string_view name)>& timeWanted) {
    // A first pass with readdir keeps the names that wanted accepts. For plain types, d_type
    // settles whether an entry is a directory. Links, unknown types and entries whose time is
    // wanted are queued by index for fstatat. Entries whose time was not wanted get kTimeNotRead;
    // the rest start at 0.
    UniqueDir dir(::opendir(folder.c_str()));
    if (!dir)
        return errnoCode();
    const int dirFd = ::dirfd(dir.get());
    std::vector<platform::DirectoryEntry> entries;
    std::vector<std::size_t> toStat;
    for (;;) {
        // readdir returns null both at the end and on error, and only errno, reset here, tells the
        // two apart.
        errno = 0;
        const dirent* raw = ::readdir(dir.get());
        if (raw == nullptr) {
            if (errno != 0)
                return errnoCode();
            break;
        }
        const std::string_view name(raw->d_name);
        if (name == "." || name == "..")
            continue;
        if (wanted && !wanted(name))
            continue;
        // The type alone is enough unless a time is asked for or the entry may lead to a directory.
        const bool timeAsked = withTimes && (!timeWanted || timeWanted(name));
        if (timeAsked || raw->d_type == DT_LNK || raw->d_type == DT_UNKNOWN)
            toStat.push_back(entries.size());
        entries.push_back(
            {std::string(name), raw->d_type == DT_DIR, withTimes && !timeAsked ? platform::kTimeNotRead : 0});
    }

    // Threads write to distinct indexes, because each toStat entry is unique. Using char rather
    // than vector<bool> keeps neighbouring flags out of one shared word.
    std::vector<char> vanished(entries.size(), 0);
    const auto statRange = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            platform::DirectoryEntry& entry = entries[toStat[k]];
            struct stat info;
            // The first fstatat follows links, so a link to a folder counts as a directory. The
            // second looks at the link itself.
            if (::fstatat(dirFd, entry.name.c_str(), &info, 0) != 0 &&
                ::fstatat(dirFd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                // A dangling link is still an entry; one that vanished meanwhile is not.
                vanished[toStat[k]] = 1;
                continue;
            }
            entry.directory = S_ISDIR(info.st_mode);
            if (withTimes && entry.lastWriteNs != platform::kTimeNotRead)
                entry.lastWriteNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                                    static_cast<std::int64_t>(info.st_mtim.tv_nsec);
        }
    };
    // Large folders spend nearly all their time in fstatat: share it among the cores.
    const std::size_t workers = toStat.size() < kParallelFrom
                                    ? 1
                                    : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    {
        // The jthreads join at the end of this block, so every stat is done before compaction. The
        // share is rounded up: 5000 stats over 4 workers gives 1250 each, the helpers take
        // [1250,2500), [2500,3750) and [3750,5000), and this thread takes [0,1250). The min calls
        // keep overshooting ranges inside the list.
        std::vector<std::jthread> helpers;
        const std::size_t share = (toStat.size() + workers - 1) / workers;
        for (std::size_t w = 1; w < workers; ++w)
            helpers.emplace_back(statRange, std::min(w * share, toStat.size()),
                                 std::min((w + 1) * share, toStat.size()));
        statRange(0, std::min(share, toStat.size()));
    }

    // Compaction drops vanished entries and keeps the listing order.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!vanished[i]) {
            if (kept != i)
                entries[kept] = std::move(entries[i]);
            ++kept;
        }
    entries.resize(kept);
    return entries;
}

platform::Result<std::string> PosixDirectory::finalPath(const std::string& path) {
    // realpath with a null buffer allocates the result, which std::free releases. It resolves
    // links, ".", ".." and fails when any part of the path is missing.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return errnoCode();
    return std::string(resolved.get());
}

platform::Result<std::optional<platform::DirectoryEntry>>
PosixDirectory::entry(const std::string& folder, const std::string& name, bool withTime) {
    const std::string path = platform::withTrailingSeparator(folder) + name;
    struct stat info;
    // As in a listing: a link is what it leads to, and a dangling link is still an entry.
    if (::stat(path.c_str(), &info) != 0 && ::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return std::optional<platform::DirectoryEntry>();
        return errnoCode();
    }
    platform::DirectoryEntry found{name, S_ISDIR(info.st_mode), 0};
    if (withTime)
        found.lastWriteNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                            static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return std::optional<platform::DirectoryEntry>(std::move(found));
}

bool PosixDirectory::isDirectory(const std::string& path) {
    struct stat info;
    // The test follows links, and any failure gives false.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace quorandel::platform_linux
