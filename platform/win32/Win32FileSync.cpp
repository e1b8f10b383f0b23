// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/Win32FileSync.h"

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Error.h"

namespace quorandel::platform_win32 {

platform::Result<void> Win32FileSync::syncFile(const std::string& path) {
    const UniqueHandle file(CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || !FlushFileBuffers(file.get()))
        return win32Error();
    return {};
}

platform::Result<void> Win32FileSync::replace(const std::string& from, const std::string& to) {
    const std::wstring target = wide(to);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!MoveFileExW(wide(from).c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
            return win32Error();
        return {};
    }
    // A file the user made read-only is never rewritten (an administrator could write it all the same).
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return win32Error(ERROR_ACCESS_DENIED);
    // ReplaceFileW keeps what the user gave the old file: its attributes, its access list, its streams.
    // The attributes go on the new file beforehand as well, since Wine's ReplaceFileW drops them.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if ((attributes & kKept) != 0)
        SetFileAttributesW(wide(from).c_str(), attributes & kKept);
    if (!ReplaceFileW(target.c_str(), wide(from).c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                      nullptr))
        return win32Error();
    return {};
}

platform::Result<void> Win32FileSync::syncFolder(const std::string&) {
    return {};
}

Win32FileSync& systemFileSync() {
    static Win32FileSync sync;
    return sync;
}

} // namespace quorandel::platform_win32
