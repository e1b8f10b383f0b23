// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/ShareModeProbe.h"

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"

#include <windows.h>

namespace quorandel::platform_win32 {

bool ShareModeProbe::isLocked(const std::string& path) {
    // Not sharing writing: any handle open for writing refuses us, also a writer that shares reading.
    const UniqueHandle file(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return true;
    // A byte-range lock lets the open through but not a read of the locked bytes.
    char byte = 0;
    DWORD got = 0;
    return !ReadFile(file.get(), &byte, 1, &got, nullptr) && GetLastError() == ERROR_LOCK_VIOLATION;
}

bool ShareModeProbe::exists(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return true;
    // A file held without any sharing may still refuse to tell its attributes through some file systems.
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND && error != ERROR_INVALID_NAME;
}

platform::FileLocks::Stamp ShareModeProbe::stamp(const std::string& path) {
    // Attributes only: no share mode refuses them, so a writer that shares nothing is still seen growing.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data))
        return {};
    const auto size = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const auto ticks = (static_cast<long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime;
    return {size, ticks * 100};
}

} // namespace quorandel::platform_win32
