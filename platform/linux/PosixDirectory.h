// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Directory.h"

namespace quorandel::platform_linux {

// opendir/readdir with fstatat on the open folder; realpath for final paths.
class PosixDirectory final : public platform::Directory {
public:
    // Default arguments bind to the static type, so this empty timeWanted applies only to calls
    // made through a PosixDirectory, not through a platform::Directory reference.
    platform::Result<std::vector<platform::DirectoryEntry>>
    list(const std::string& folder, const std::function<bool(std::string_view name)>& wanted, bool withTimes,
         const std::function<bool(std::string_view name)>& timeWanted = {}) override;
    platform::Result<std::string> finalPath(const std::string& path) override;
    bool isDirectory(const std::string& path) override;
    // A failure comes back as the Result's error, while an empty optional inside a successful
    // Result is a separate outcome.
    platform::Result<std::optional<platform::DirectoryEntry>>
    entry(const std::string& folder, const std::string& name, bool withTime) override;
};

} // namespace quorandel::platform_linux
