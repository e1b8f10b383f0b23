#pragma once

#include "platform/FileSync.h"

namespace quorandel::platform_win32 {

// FlushFileBuffers of the file, then MoveFileExW replacing the old one with write-through, so the rename
// is on the disk when it returns; a folder needs no sync of its own.
class Win32FileSync final : public platform::FileSync {
public:
    platform::Result<void> syncFile(const std::string& path) override;
    platform::Result<void> replace(const std::string& from, const std::string& to) override;
    platform::Result<void> syncFolder(const std::string& path) override;
};

// The one instance the program installs (SetFileSync) when it sets up its data location.
Win32FileSync& systemFileSync();

} // namespace quorandel::platform_win32
