// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Directory.h"

#include <optional>
#include <windows.h>

namespace quorandel::platform_win32 {

// FindFirstFileExW (basic information, large fetches) for listings, with the times of the find data;
// GetFinalPathNameByHandleW for final paths.
class Win32Directory final : public platform::Directory {
public:
    platform::Result<std::vector<platform::DirectoryEntry>>
    list(const std::string& folder, const std::function<bool(std::string_view name)>& wanted, bool withTimes,
         const std::function<bool(std::string_view name)>& timeWanted = {}) override;
    platform::Result<std::string> finalPath(const std::string& path) override;
    bool isDirectory(const std::string& path) override;
    // One search for exactly that name, not a listing of the folder.
    platform::Result<std::optional<platform::DirectoryEntry>>
    entry(const std::string& folder, const std::string& name, bool withTime) override;
};

// A FILETIME (100 ns since 1601, UTC) as nanoseconds since 1970.
std::int64_t unixNanoseconds(const FILETIME& time);

} // namespace quorandel::platform_win32
