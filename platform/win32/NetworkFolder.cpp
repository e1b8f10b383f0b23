// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/NetworkFolder.h"

#include "platform/PathRules.h"
#include "platform/win32/WideText.h"

#include <string_view>
#include <windows.h>

namespace quorandel::platform_win32 {
namespace {

// "\\server\share" or "\\?\UNC\server\share"; "\\?\C:\" is a drive.
bool isShareRoot(std::string_view root) {
    // The first two characters must be separators; anything but ? or . after them makes a plain
    // UNC root.
    if (root.size() < 3 || !platform::isPathSeparator(root[0]) || !platform::isPathSeparator(root[1]))
        return false;
    if (root[2] != '?' && root[2] != '.')
        return true;
    return root.size() > 7 && (root.substr(4, 3) == "UNC" || root.substr(4, 3) == "unc");
}

} // namespace

bool isNetworkFolder(const std::string& folder) {
    const std::string root = platform::pathRoot(folder);
    if (isShareRoot(root))
        return true;
    // Otherwise the drive type decides; GetDriveTypeW gets the root with a trailing separator, and
    // an empty root gives false.
    return !root.empty() &&
           GetDriveTypeW(wide(platform::withTrailingSeparator(root)).c_str()) == DRIVE_REMOTE;
}

} // namespace quorandel::platform_win32
