#include "platform/linux/PosixFileSync.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace quorandel::platform_linux {
namespace {

int syncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    int error = 0;
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    ::close(fd);
    return error;
}

} // namespace

void PosixFileSync::syncFile(const std::string& path) {
    if (const int error = syncPath(path, O_NOFOLLOW); error != 0)
        throw std::runtime_error("cannot sync " + path + ": " + std::strerror(error));
}

bool PosixFileSync::syncFolder(const std::string& path) {
    // Some file systems refuse fsync on a folder (EINVAL); the rename has happened all the same.
    const int error = syncPath(path.empty() ? "." : path, O_DIRECTORY);
    return error == 0 || error == EINVAL;
}

PosixFileSync& systemFileSync() {
    static PosixFileSync sync;
    return sync;
}

} // namespace quorandel::platform_linux
