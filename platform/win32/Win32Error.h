// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <system_error>
#include <windows.h>

namespace quorandel::platform_win32 {

// Windows' own error codes, with Windows' own texts: FormatMessageW's, in the user's language and in
// UTF-8 (never through the ANSI code page), without the closing full stop. The codes compare
// equal to the portable conditions the core asks about: a missing file or folder
// (std::errc::no_such_file_or_directory), a drive or share that is not there (std::errc::no_such_device,
// which also counts as missing), a name too long, a refusal.
const std::error_category& win32Category();

// A failed call's error as a port reports it.
inline std::error_code win32Error(DWORD error = GetLastError()) {
    return {static_cast<int>(error), win32Category()};
}

// A folder that could not be opened or listed: a path not found under a root that is not there (no such
// drive letter, no such share) is that drive's absence, not the folder's.
std::error_code folderError(DWORD error, const std::string& folder);

} // namespace quorandel::platform_win32
