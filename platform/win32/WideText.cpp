// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/WideText.h"

#include "platform/PathRules.h"

namespace quorandel::platform_win32 {

// One conversion for paths and every other text, so that a name reads back as it was written.
std::wstring wide(std::string_view utf8) {
    return platform::nativePath(std::string(utf8)).native();
}

std::string narrow(std::wstring_view utf16) {
    return platform::textPath(std::filesystem::path(std::wstring(utf16)));
}

} // namespace quorandel::platform_win32
