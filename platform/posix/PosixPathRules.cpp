// SPDX-License-Identifier: GPL-3.0-or-later
// Paths on POSIX systems: "/" alone separates names (a backslash or a colon is an ordinary character of
// a name) and is the root of every absolute path.
#include "platform/PathRules.h"

#include <cerrno>

namespace quorandel::platform {
namespace {

// Linux's own limits: a whole path of PATH_MAX bytes (its terminating zero included), one name of
// NAME_MAX bytes.
constexpr std::size_t kPathMax = 4096;
constexpr std::size_t kNameMax = 255;

} // namespace

bool isPathSeparator(char c) {
    return c == '/';
}

std::string pathRoot(std::string_view path) {
    return !path.empty() && path.front() == '/' ? "/" : "";
}

bool exceedsPathLimits(std::string_view path) {
    bool tooLong = path.size() >= kPathMax;
    std::size_t nameLength = 0;
    for (const char c : path) {
        nameLength = c == '/' ? 0 : nameLength + 1;
        tooLong = tooLong || nameLength > kNameMax;
    }
    return tooLong;
}

bool exceedsNameLimit(std::string_view name) {
    return name.size() > kNameMax;
}

// A removable disk without its medium, a file system whose device is gone, an NFS export or a FUSE
// mount whose server went away.
bool meansDriveOffline(const std::error_code& error) {
    const std::error_condition condition = error.default_error_condition();
    if (condition.category() != std::generic_category())
        return false;
    switch (condition.value()) {
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
    case ESTALE:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENOTCONN:
        return true;
    default:
        return false;
    }
}

std::size_t lastPathSeparator(std::string_view path) {
    return path.rfind('/');
}

std::string withTrailingSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::filesystem::path nativePath(const std::string& path) {
    return std::filesystem::path(path);
}

std::string textPath(const std::filesystem::path& path) {
    return path.string();
}

} // namespace quorandel::platform
