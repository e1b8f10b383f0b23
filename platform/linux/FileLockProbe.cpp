// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/FileLockProbe.h"

#include "platform/linux/UniqueFd.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorandel::platform_linux {
namespace {

bool isNumber(const char* name) {
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name)
        if (*name < '0' || *name > '9')
            return false;
    return true;
}

// The access mode from /proc/<pid>/fdinfo/<fd>: its "flags:" line is octal.
bool fdinfoSaysWriting(int procFd, const std::string& pid, const char* fd) {
    const std::string name = pid + "/fdinfo/" + fd;
    UniqueFd info(openat(procFd, name.c_str(), O_RDONLY | O_CLOEXEC));
    if (info.get() < 0)
        return false;
    char text[256];
    const auto got = read(info.get(), text, sizeof text - 1);
    if (got <= 0)
        return false;
    text[got] = '\0';
    const char* flags = std::strstr(text, "flags:");
    if (flags == nullptr)
        return false;
    const long value = std::strtol(flags + 6, nullptr, 8);
    return (value & O_ACCMODE) != O_RDONLY;
}

// The command name of a process, as ps shows it.
std::string processName(int procFd, const std::string& pid) {
    UniqueFd comm(openat(procFd, (pid + "/comm").c_str(), O_RDONLY | O_CLOEXEC));
    if (comm.get() < 0)
        return {};
    char text[64];
    const auto got = read(comm.get(), text, sizeof text);
    if (got <= 0)
        return {};
    std::string name(text, static_cast<std::size_t>(got));
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0'))
        name.pop_back();
    return name;
}

// A process that has the file open for writing, as "<name>, pid <pid>"; none when no process we may
// inspect has.
std::optional<std::string> writerInProc(dev_t device, ino_t inode) {
    UniqueFd proc(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (proc.get() < 0)
        return std::nullopt;
    UniqueDir processes = dirStreamOf(UniqueFd(dup(proc.get())));
    if (processes.get() == nullptr)
        return std::nullopt;
    while (dirent* process = readdir(processes.get())) {
        if (!isNumber(process->d_name))
            continue;
        const std::string pid = process->d_name;
        UniqueFd fdDir(openat(proc.get(), (pid + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (fdDir.get() < 0)
            continue; // gone, or not ours to look at
        UniqueDir fds = dirStreamOf(UniqueFd(dup(fdDir.get())));
        if (fds.get() == nullptr)
            continue;
        while (dirent* fd = readdir(fds.get())) {
            if (!isNumber(fd->d_name))
                continue;
            struct stat target {};
            if (fstatat(fdDir.get(), fd->d_name, &target, 0) != 0)
                continue;
            if (target.st_dev == device && target.st_ino == inode &&
                fdinfoSaysWriting(proc.get(), pid, fd->d_name)) {
                const std::string name = processName(proc.get(), pid);
                return (name.empty() ? std::string("process") : name) + ", pid " + pid;
            }
        }
    }
    return std::nullopt;
}

// Another process's exclusive fcntl lock (classic or open-file-description) on any byte.
bool exclusiveRecordLock(int fd) {
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0)
        return false;
    return probe.l_type != F_UNLCK;
}

bool exclusiveFlock(int fd) {
    if (flock(fd, LOCK_SH | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    flock(fd, LOCK_UN);
    return false;
}

enum class Lease { Free, Writer, Refused };

Lease tryReadLease(int fd) {
    // A writer opening the file while we hold the lease makes the kernel signal us; the signal must be
    // one whose default is harmless.
    if (fcntl(fd, F_SETSIG, SIGURG) != 0)
        return Lease::Refused;
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
        return Lease::Free;
    }
    return errno == EAGAIN ? Lease::Writer : Lease::Refused;
}

} // namespace

bool openForWritingInProc(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    return writerInProc(info.st_dev, info.st_ino).has_value();
}

bool FileLockProbe::isLocked(const std::string& path) {
    // A file that cannot be opened (gone, or not ours to read) counts as locked too.
    return hold(path, false).kind != Hold::Kind::Free;
}

platform::FileLocks::Hold FileLockProbe::hold(const std::string& path, bool nameWriter) {
    using Kind = Hold::Kind;
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {Kind::Gone};
        return {errno == EACCES || errno == EPERM ? Kind::Unreadable : Kind::Locked};
    }
    struct stat info {};
    if (fstat(fd.get(), &info) != 0)
        return {Kind::Locked};
    if (!S_ISREG(info.st_mode))
        return {};
    if (exclusiveRecordLock(fd.get()) || exclusiveFlock(fd.get()))
        return {Kind::Locked};
    switch (tryReadLease(fd.get())) {
    case Lease::Free:
        return {};
    case Lease::Writer:
        // Certain, even when the writer is another user's process that /proc does not show us.
        return {Kind::Writer, nameWriter ? writerInProc(info.st_dev, info.st_ino).value_or("") : ""};
    case Lease::Refused:
        break;
    }
    // Writers we cannot see (another user's, another machine's) are not found here.
    if (auto writer = writerInProc(info.st_dev, info.st_ino))
        return {Kind::Writer, nameWriter ? std::move(*writer) : std::string()};
    return {};
}

bool FileLockProbe::exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

platform::FileLocks::Stamp FileLockProbe::stamp(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {};
    return {static_cast<long long>(info.st_size),
            static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

} // namespace quorandel::platform_linux
