#include "platform/linux/GioShell.h"

#include "pipeline/UnitShellWords.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace quorandel::platform_linux {
namespace {

// "scheme:" with a scheme of two characters or more, so that no path is taken for a URL by accident.
bool looksLikeUrl(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon < 2)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!(alpha || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))))
            return false;
    }
    return true;
}

// A program is a regular file we may execute that the kernel can run as such (a binary or a script
// with "#!"); a document with a stray execute bit (common on foreign file systems) opens instead.
bool isProgramFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path.c_str(), X_OK) != 0)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    char head[4] = {};
    const auto got = read(fd, head, sizeof head);
    close(fd);
    return (got >= 2 && head[0] == '#' && head[1] == '!') || (got == 4 && std::memcmp(head,
                                                                                      "\x7f"
                                                                                      "ELF",
                                                                                      4) == 0);
}

bool foundOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= dirs.size()) {
        auto end = dirs.find(':', begin);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = end == begin ? std::string(".") : dirs.substr(begin, end - begin);
        const std::string candidate = dir + "/" + name;
        struct stat info {};
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

long long shellCodeOf(int error) {
    if (error == 0)
        return platform::kShellOk;
    if (error == EACCES || error == EPERM)
        return platform::kShellAccessDenied;
    if (error == ENOMEM)
        return platform::kShellOutOfMemory;
    return platform::kShellFileNotFound;
}

} // namespace

GioShell::GioShell(std::function<void(platform::OwnerWindow)> bringToFront)
    : bringToFront_(std::move(bringToFront)) {}

long long GioShell::startProgram(const std::string& program, const std::string& parameters) {
    std::vector<std::string> argv{program};
    try {
        for (auto& word : splitShellWords(parameters))
            argv.push_back(std::move(word));
    } catch (const std::runtime_error&) {
        return platform::kShellFileNotFound;
    }
    return shellCodeOf(spawner_.spawn(argv));
}

long long GioShell::open(platform::OwnerWindow, const std::string& verb, const std::string& file,
                         const std::string& parameters, int) {
    if (file.empty())
        return platform::kShellFileNotFound;
    struct stat info {};
    const bool exists = stat(file.c_str(), &info) == 0;
    if (!verb.empty()) {
        if (!exists)
            return looksLikeUrl(file) ? fileTypes_.openUrl(file, spawner_) : platform::kShellFileNotFound;
        return fileTypes_.runVerb(fileTypes_.classOfFile(file), verb, file, spawner_);
    }
    if (exists) {
        if (isProgramFile(file))
            // A name without "/" would be looked up on PATH instead of here.
            return startProgram(file.find('/') == std::string::npos ? "./" + file : file, parameters);
        return fileTypes_.runVerb(fileTypes_.classOfFile(file), "open", file, spawner_);
    }
    if (looksLikeUrl(file))
        return fileTypes_.openUrl(file, spawner_);
    if (file.find('/') == std::string::npos && foundOnPath(file))
        return startProgram(file, parameters);
    return platform::kShellFileNotFound;
}

int GioShell::startProcess(const std::vector<std::string>& argv) {
    return spawner_.spawn(argv);
}

void GioShell::bringToFront(platform::OwnerWindow owner) {
    if (bringToFront_)
        bringToFront_(owner);
}

} // namespace quorandel::platform_linux
