// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/NetworkFileSystem.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <sys/vfs.h>

namespace quorandel::platform_linux {
namespace {

// The statfs types of file systems that other machines write to behind the kernel's back.
constexpr std::uint32_t kRemoteTypes[] = {
    0x6969,     // NFS
    0x517B,     // SMB
    0xFF534D42, // CIFS
    0xFE534D42, // SMB2
    0x65735546, // FUSE (sshfs, rclone, bindfs, …)
    0x01021997, // 9P
    0x00C36400, // Ceph
    0x5346414F, // AFS
    0x6B414653, // kAFS
    0x73757245, // Coda
    0x564C,     // NCP
    0x0BD00BD0, // Lustre
    0x13661366, // OrangeFS
    0x47504653, // GPFS
};

} // namespace

bool onNetworkFileSystem(const std::string& folder) {
    struct statfs info {};
    if (::statfs(folder.c_str(), &info) != 0)
        return false;
    const auto type = static_cast<std::uint32_t>(info.f_type);
    return std::find(std::begin(kRemoteTypes), std::end(kRemoteTypes), type) != std::end(kRemoteTypes);
}

} // namespace quorandel::platform_linux
