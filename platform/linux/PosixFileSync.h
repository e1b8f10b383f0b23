// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSync.h"

namespace quorandel::platform_linux {

// fsync of the file, rename(2) into place, and fsync of the folder after it; chown of a replacement.
class PosixFileSync final : public platform::FileSync {
public:
    platform::Result<void> syncFile(const std::string& path) override;
    platform::Result<void> replace(const std::string& from, const std::string& to) override;
    platform::Result<void> syncFolder(const std::string& path) override;
    platform::Result<void> copyOwner(const std::string& original, const std::string& replacement) override;
};

// The one instance the program installs (setFileSync) when it sets up its data location.
PosixFileSync& systemFileSync();

} // namespace quorandel::platform_linux
