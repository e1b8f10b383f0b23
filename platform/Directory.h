// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorandel::platform {

inline constexpr std::int64_t kTimeNotRead = INT64_MIN;

struct DirectoryEntry {
    std::string name;
    bool directory = false;       // a symbolic link to a directory counts as one
    std::int64_t lastWriteNs = 0; // last-write time, nanoseconds since 1970 (UTC); 0 when not asked for
};

class Directory {
public:
    Directory() = default;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    virtual ~Directory() = default;

    // The entries of folder in the order the file system returns them, "." and ".." left out, hidden ones
    // included. Only names that wanted accepts are kept (it is asked before anything else is read about an
    // entry). Last-write times are read only when withTimes is set. An entry that vanishes while it is
    // listed is left out. Fails with the system's code when the folder cannot be read.
    // With timeWanted given, only the entries it accepts have their time read; the others keep
    // kTimeNotRead (reading times is what a large folder's listing spends its time on).
    virtual Result<std::vector<DirectoryEntry>>
    list(const std::string& folder, const std::function<bool(std::string_view name)>& wanted, bool withTimes,
         const std::function<bool(std::string_view name)>& timeWanted = {}) = 0;
    // The path with every symbolic link, "." and ".." resolved; the system's code when it cannot be.
    virtual Result<std::string> finalPath(const std::string& path) = 0;
    // Whether path names an existing directory (following symbolic links).
    virtual bool isDirectory(const std::string& path) = 0;
    // One entry of folder, read as list() reads it (its time only when withTime is set); none when it does
    // not exist. Fails with the system's code when the folder cannot be read. This default lists the
    // whole folder; a backend reads the one entry.
    virtual Result<std::optional<DirectoryEntry>> entry(const std::string& folder, const std::string& name,
                                                        bool withTime) {
        auto listed = list(
            folder, [&name](std::string_view candidate) { return candidate == name; }, withTime);
        if (!listed)
            return listed.error();
        if (listed->empty())
            return std::optional<DirectoryEntry>();
        return std::optional<DirectoryEntry>(std::move(listed->front()));
    }
};

} // namespace quorandel::platform
