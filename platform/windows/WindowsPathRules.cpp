// SPDX-License-Identifier: GPL-3.0-or-later
// Paths on Windows: "\" and "/" both separate names; an absolute path begins with a drive ("C:\"), a
// share ("\\server\share"), or the root of the current drive ("\"). Text is UTF-8 in memory and UTF-16
// at the system, never the ANSI code page.
#include "base/Text.h"
#include "platform/PathRules.h"

namespace quorandel::platform {
namespace {

// MAX_PATH (its terminating zero included) for a path without the extended-length prefix; one name of
// at most 255 characters either way.
constexpr std::size_t kPathMax = 260;
constexpr std::size_t kNameMax = 255;

bool isDriveLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isExtendedLength(std::string_view path) {
    return path.size() >= 4 && isPathSeparator(path[0]) && isPathSeparator(path[1]) &&
           (path[2] == '?' || path[2] == '.') && isPathSeparator(path[3]);
}

// Where the name that begins at pos ends: the next separator or the end.
std::size_t endOfName(std::string_view path, std::size_t pos) {
    while (pos < path.size() && !isPathSeparator(path[pos]))
        ++pos;
    return pos;
}

// Characters as Windows counts them (UTF-16 units): a four-byte UTF-8 sequence is two, every other one.
std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace

bool isPathSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string pathRoot(std::string_view path) {
    std::size_t prefix = 0;
    if (isExtendedLength(path)) {
        prefix = 4;
        // \\?\UNC\server\share
        if (path.size() >= 8 && (path.substr(4, 3) == "UNC" || path.substr(4, 3) == "unc") &&
            isPathSeparator(path[7])) {
            const std::size_t server = endOfName(path, 8);
            if (server == 8 || server >= path.size())
                return {};
            const std::size_t share = endOfName(path, server + 1);
            return share == server + 1 ? std::string() : std::string(path.substr(0, share));
        }
    }
    const std::string_view rest = path.substr(prefix);
    if (rest.size() >= 2 && isDriveLetter(rest[0]) && rest[1] == ':')
        return std::string(path.substr(0, prefix + (rest.size() >= 3 && isPathSeparator(rest[2]) ? 3 : 2)));
    if (prefix != 0)
        return {};
    if (path.size() >= 2 && isPathSeparator(path[0]) && isPathSeparator(path[1])) {
        const std::size_t server = endOfName(path, 2);
        if (server == 2 || server >= path.size())
            return {};
        const std::size_t share = endOfName(path, server + 1);
        return share == server + 1 ? std::string() : std::string(path.substr(0, share));
    }
    if (!path.empty() && isPathSeparator(path[0]))
        return std::string(path.substr(0, 1));
    return {};
}

bool exceedsPathLimits(std::string_view path) {
    if (!isExtendedLength(path) && utf16Length(path) >= kPathMax)
        return true;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const std::size_t end = endOfName(path, begin);
        if (utf16Length(path.substr(begin, end - begin)) > kNameMax)
            return true;
        begin = end + 1;
    }
    return false;
}

bool exceedsNameLimit(std::string_view name) {
    return utf16Length(name) > kNameMax;
}

// The backend reports a drive letter, medium or share that is not there as "no such device".
bool meansDriveOffline(const std::error_code& error) {
    return error == std::errc::no_such_device;
}

std::size_t lastPathSeparator(std::string_view path) {
    return path.find_last_of("\\/");
}

std::string withTrailingSeparator(std::string folder) {
    if (!folder.empty() && !isPathSeparator(folder.back()))
        folder += '\\';
    return folder;
}

std::filesystem::path nativePath(const std::string& path) {
    // Converted here rather than by the library, which throws on malformed text: a byte that is not UTF-8
    // becomes U+FFFD, and an encoded lone surrogate (a name Windows allows) comes back as that unit.
    std::wstring units;
    units.reserve(path.size());
    for (std::size_t pos = 0; pos < path.size();) {
        char32_t codePoint = 0;
        const std::size_t length = utf8SequenceAt(path, pos, &codePoint, true);
        if (length == 0) {
            units += L'\uFFFD';
            ++pos;
            continue;
        }
        if (codePoint >= 0x10000) {
            units += static_cast<wchar_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            units += static_cast<wchar_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            units += static_cast<wchar_t>(codePoint);
        }
        pos += length;
    }
    return std::filesystem::path(std::move(units));
}

std::string textPath(const std::filesystem::path& path) {
    const std::wstring& units = path.native();
    std::string text;
    text.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t unit = static_cast<char16_t>(units[i]);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size()) {
            const char32_t low = static_cast<char16_t>(units[i + 1]);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        appendUtf8(text, unit);
    }
    return text;
}

} // namespace quorandel::platform
