#pragma once

#include <string>
#include <string_view>

namespace quorandel::platform_win32 {

// The program holds text as UTF-8; Windows takes and gives UTF-16. Every call goes through these, never
// through the ANSI code page. Malformed input becomes U+FFFD.
std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

} // namespace quorandel::platform_win32
