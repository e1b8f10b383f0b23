#include "platform/win32/Win32FileSync.h"

#include "platform/win32/UniqueHandle.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/WideText.h"

namespace quorandel::platform_win32 {

platform::Result<void> Win32FileSync::syncFile(const std::string& path) {
    const UniqueHandle file(CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || !FlushFileBuffers(file.get()))
        return win32Error();
    return {};
}

platform::Result<void> Win32FileSync::replace(const std::string& from, const std::string& to) {
    // A read-only target is refused by the move itself; the caller checked that before writing.
    if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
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
