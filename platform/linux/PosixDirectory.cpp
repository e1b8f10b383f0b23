#include "platform/linux/PosixDirectory.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace quorandel::platform_linux {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

[[noreturn]] void throwFor(int error) {
    using Kind = platform::DirectoryError::Kind;
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        throw platform::DirectoryError(Kind::NotFound, std::strerror(error));
    case ENAMETOOLONG:
        throw platform::DirectoryError(Kind::TooLong, std::strerror(error));
    default:
        throw platform::DirectoryError(Kind::Other, std::strerror(error));
    }
}

} // namespace

std::vector<platform::DirectoryEntry>
PosixDirectory::list(const std::string& folder, const std::function<bool(std::string_view name)>& wanted,
                     bool withTimes) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir)
        throwFor(errno);
    const int dirFd = ::dirfd(dir.get());
    std::vector<platform::DirectoryEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* raw = ::readdir(dir.get());
        if (raw == nullptr) {
            if (errno != 0)
                throwFor(errno);
            break;
        }
        const std::string_view name(raw->d_name);
        if (name == "." || name == "..")
            continue;
        if (wanted && !wanted(name))
            continue;
        platform::DirectoryEntry entry{std::string(name), raw->d_type == DT_DIR, 0};
        // The type alone is enough unless a time is asked for or the entry may lead to a directory.
        if (withTimes || raw->d_type == DT_LNK || raw->d_type == DT_UNKNOWN) {
            struct stat info;
            if (::fstatat(dirFd, raw->d_name, &info, 0) != 0) {
                // A dangling link is still an entry; one that vanished meanwhile is not.
                if (::fstatat(dirFd, raw->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
            }
            entry.directory = S_ISDIR(info.st_mode);
            entry.lastWriteNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                                static_cast<std::int64_t>(info.st_mtim.tv_nsec);
            if (!withTimes)
                entry.lastWriteNs = 0;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<std::string> PosixDirectory::finalPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

bool PosixDirectory::isDirectory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace quorandel::platform_linux
