// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSync.h"

namespace quorandel::platform_win32 {

// FlushFileBuffers of the file, then ReplaceFileW over an existing file (which keeps its attributes and
// access list) or MoveFileExW with write-through for a new one; a folder needs no sync of its own. A
// read-only target is refused.
class Win32FileSync final : public platform::FileSync {
public:
    platform::Result<void> syncFile(const std::string& path) override;
    platform::Result<void> replace(const std::string& from, const std::string& to) override;
    platform::Result<void> syncFolder(const std::string& path) override;
};

// The one instance the program installs (SetFileSync) when it sets up its data location.
Win32FileSync& systemFileSync();

} // namespace quorandel::platform_win32
