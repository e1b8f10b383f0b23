// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileLocks.h"

#include <string>

namespace quorandel::platform_linux {

// A file is locked while it cannot be opened for reading, while another process holds an exclusive
// fcntl or flock lock on it, or while anyone has it open for writing: found by trying a read lease,
// or where the lease is refused (not the file's owner, a file system without leases) through /proc.
class FileLockProbe final : public platform::FileLocks {
public:
    bool isLocked(const std::string& path) override;
    bool exists(const std::string& path) override;
    Stamp stamp(const std::string& path) override;
    Hold hold(const std::string& path, bool nameWriter) override;
};

// True when some process we may inspect has the file open for writing (the /proc way).
bool openForWritingInProc(const std::string& path);

} // namespace quorandel::platform_linux
