// Paths on POSIX systems: "/" alone separates names (a backslash or a colon is an ordinary character of
// a name) and is the root of every absolute path.
#include "platform/PathRules.h"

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
