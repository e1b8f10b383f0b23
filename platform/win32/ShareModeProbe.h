// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileLocks.h"

namespace quorandel::platform_win32 {

// A file is locked while it cannot be opened for reading with read and write sharing: its writer opened
// it without sharing reads, or holds a byte-range lock, or the file is being replaced. Its size and time
// are read as the folder's entry has them, which no share mode refuses.
class ShareModeProbe final : public platform::FileLocks {
public:
    bool isLocked(const std::string& path) override;
    bool exists(const std::string& path) override;
    Stamp stamp(const std::string& path) override;
};

} // namespace quorandel::platform_win32
