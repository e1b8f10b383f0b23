#pragma once

#include "platform/FileSync.h"

namespace quorandel::platform_linux {

// fsync of the file, and of the folder after a rename into it; chown of a replacement.
class PosixFileSync final : public platform::FileSync {
public:
    platform::Result<void> syncFile(const std::string& path) override;
    platform::Result<void> syncFolder(const std::string& path) override;
    platform::Result<void> copyOwner(const std::string& original, const std::string& replacement) override;
};

// The one instance the program installs (setFileSync) when it sets up its data location.
PosixFileSync& systemFileSync();

} // namespace quorandel::platform_linux
