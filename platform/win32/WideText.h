// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace quorandel::platform_win32 {

// The program holds text as UTF-8; Windows takes and gives UTF-16. Every call goes through these, never
// through the ANSI code page. A byte that is not UTF-8 becomes U+FFFD; a lone surrogate of a Windows name
// survives the round trip.
std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

} // namespace quorandel::platform_win32
