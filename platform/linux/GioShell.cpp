// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/GioShell.h"

#include "platform/UrlScheme.h"
#include "platform/linux/ErrnoCode.h"
#include "platform/linux/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace quorandel::platform_linux {
namespace {

// A program is a regular file we may execute that the kernel can run as such (a binary or a script
// with "#!"); a document with a stray execute bit (common on foreign file systems) opens instead.
bool isProgramFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0)
        return false;
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd)
        return false;
    char head[4] = {};
    const auto got = read(fd.get(), head, sizeof head);
    return (got >= 2 && head[0] == '#' && head[1] == '!') || (got == 4 && std::memcmp(head,
                                                                                      "\x7f"
                                                                                      "ELF",
                                                                                      4) == 0);
}

// A program name without "/" is looked up the way a shell does, but only in the absolute folders of PATH:
// an empty or relative entry would mean the current folder, where any file could stand in for it.
std::optional<std::string> programOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= dirs.size()) {
        auto end = dirs.find(':', begin);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = dirs.substr(begin, end - begin);
        begin = end + 1;
        if (dir.empty() || dir.front() != '/')
            continue;
        const std::string candidate = dir + (dir.back() == '/' ? "" : "/") + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

} // namespace

GioShell::GioShell(std::function<void(platform::OwnerWindow)> bringToFront)
    : bringToFront_(std::move(bringToFront)) {}

platform::Result<void> GioShell::open(platform::OwnerWindow, const std::string& verb,
                                      const std::vector<std::string>& words, int) {
    if (words.empty() || words.front().empty())
        return errnoCode(ENOENT);
    const std::string& file = words.front();
    if (verb.empty() && file.find('/') == std::string::npos) {
        // A program name: never a file of the current folder, never a document to open.
        if (platform::looksLikeUrl(file))
            return fileTypes_.openUrl(file);
        const auto program = programOnPath(file);
        if (!program)
            return errnoCode(ENOENT);
        std::vector<std::string> argv = words;
        argv.front() = *program;
        return spawner_.spawn(argv);
    }
    struct stat info {};
    const bool exists = stat(file.c_str(), &info) == 0;
    if (!exists)
        return platform::looksLikeUrl(file) ? fileTypes_.openUrl(file) : errnoCode(ENOENT);
    if (!verb.empty())
        return fileTypes_.runVerb(fileTypes_.classOfFile(file), verb, file);
    if (isProgramFile(file))
        return spawner_.spawn(words);
    return fileTypes_.runVerb(fileTypes_.classOfFile(file), "open", file);
}

platform::Result<void> GioShell::startProcess(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty())
        return errnoCode(ENOENT);
    if (argv.front().find('/') != std::string::npos)
        return spawner_.spawn(argv);
    // Resolved here rather than by the spawn's own search, which would also look in the current folder
    // when PATH has an empty entry.
    const auto program = programOnPath(argv.front());
    if (!program)
        return errnoCode(ENOENT);
    std::vector<std::string> resolved = argv;
    resolved.front() = *program;
    return spawner_.spawn(resolved);
}

platform::ArgumentLimits GioShell::argumentLimits() {
    const long argMax = sysconf(_SC_ARG_MAX);
    const long page = sysconf(_SC_PAGESIZE);
    // The environment every child gets shares the room with the arguments.
    std::size_t environment = sizeof(char*);
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment += std::strlen(*entry) + 1 + sizeof(char*);
    // Room for what the kernel copies besides: the program's path.
    constexpr std::size_t margin = 8192;
    // The kernel never allows more than three quarters of 8 MiB, whatever the stack limit says.
    constexpr std::size_t kernelCap = 6u << 20;
    const std::size_t room =
        std::min(argMax > 0 ? static_cast<std::size_t>(argMax) : std::size_t{131072}, kernelCap);
    platform::ArgumentLimits limits;
    limits.total = room > environment + margin ? room - environment - margin : 0;
    // One word may hold at most 32 pages (the kernel's MAX_ARG_STRLEN).
    limits.word = 32 * static_cast<std::size_t>(page > 0 ? page : 4096);
    return limits;
}

void GioShell::recordInsteadOfStarting(std::function<void(const std::vector<std::string>&)> record) {
    spawner_.recordInsteadOfStarting(std::move(record));
    fileTypes_.startNothing();
}

void GioShell::bringToFront(platform::OwnerWindow owner) {
    if (bringToFront_)
        bringToFront_(owner);
}

} // namespace quorandel::platform_linux
