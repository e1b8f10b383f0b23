// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorandel::platform_linux {

// True when folder lies on a file system whose inotify events show only the changes made through this
// machine: network file systems (NFS, SMB/CIFS, 9P, Ceph, AFS, …) and FUSE, which may be any of them.
// False when it cannot be told.
bool onNetworkFileSystem(const std::string& folder);

} // namespace quorandel::platform_linux
