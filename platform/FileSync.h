// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Result.h"

#include <string>

namespace quorandel::platform {

// Puts what was written on the storage device, so that a crash or a power loss right after a file was
// replaced finds either the old or the new content, never an empty or half-written file.
class FileSync {
public:
    FileSync() = default;
    FileSync(const FileSync&) = delete;
    FileSync& operator=(const FileSync&) = delete;
    virtual ~FileSync() = default;

    // The file's content; the system's code when it cannot be made durable.
    virtual Result<void> syncFile(const std::string& path) = 0;
    // Puts the synced file from in the place of to in one step, replacing what is there.
    virtual Result<void> replace(const std::string& from, const std::string& to) = 0;
    // The folder's entries, once a file was renamed into it.
    virtual Result<void> syncFolder(const std::string& path) = 0;
    // Gives the replacement file to the owner and group of the file it is to replace, where they differ
    // and the system lets this user give files away (root); elsewhere the replacement stays this user's.
    virtual Result<void> copyOwner(const std::string& original, const std::string& replacement) {
        static_cast<void>(original);
        static_cast<void>(replacement);
        return {};
    }
};

} // namespace quorandel::platform
