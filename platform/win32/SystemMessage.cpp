// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/SystemMessage.h"

#include "platform/win32/WideText.h"

#include <windows.h>

namespace quorandel::platform_win32 {

std::string systemMessage(unsigned long code) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, which is freed below with LocalFree. Language 0 lets the
    // system choose, and inserts stay as written because no arguments are passed.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text = length > 0 ? narrow(std::wstring_view(buffer, length)) : std::string();
    if (buffer != nullptr)
        LocalFree(buffer);
    // Drops trailing full stops and any byte up to a space, so "Access is denied.\r\n" becomes
    // "Access is denied".
    while (!text.empty() && (text.back() == '.' || static_cast<unsigned char>(text.back()) <= ' '))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : text;
}

} // namespace quorandel::platform_win32
