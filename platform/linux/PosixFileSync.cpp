// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/PosixFileSync.h"

#include "platform/linux/ErrnoCode.h"
#include "platform/linux/UniqueFd.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorandel::platform_linux {
namespace {

int syncPath(const std::string& path, int flags) {
    const UniqueFd fd(::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd)
        return errno;
    while (::fsync(fd.get()) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

} // namespace

platform::Result<void> PosixFileSync::syncFile(const std::string& path) {
    if (const int error = syncPath(path, O_NOFOLLOW); error != 0)
        return errnoCode(error);
    return {};
}

platform::Result<void> PosixFileSync::replace(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return errnoCode();
    return {};
}

platform::Result<void> PosixFileSync::syncFolder(const std::string& path) {
    // Some file systems refuse fsync on a folder (EINVAL); the rename has happened all the same.
    const int error = syncPath(path.empty() ? "." : path, O_DIRECTORY);
    if (error != 0 && error != EINVAL)
        return errnoCode(error);
    return {};
}

platform::Result<void> PosixFileSync::copyOwner(const std::string& original, const std::string& replacement) {
    struct stat want {};
    struct stat have {};
    if (::stat(original.c_str(), &want) != 0 || ::stat(replacement.c_str(), &have) != 0)
        return errnoCode(errno);
    if (want.st_uid == have.st_uid && want.st_gid == have.st_gid)
        return {};
    if (::chown(replacement.c_str(), want.st_uid, want.st_gid) == 0)
        return {};
    // Only root may give a file away; anyone else's replacement is theirs, as any editor's would be.
    if (errno == EPERM && ::geteuid() != 0)
        return {};
    return errnoCode(errno);
}

PosixFileSync& systemFileSync() {
    static PosixFileSync sync;
    return sync;
}

} // namespace quorandel::platform_linux
