#pragma once

#include <system_error>
#include <windows.h>

namespace quorandel::platform_win32 {

// A failed call's error as a port reports it: the errors the core tells apart (a missing file or folder,
// a name too long, a refusal) as their portable conditions, every other one with the system's code and
// text.
inline std::error_code win32Error(DWORD error = GetLastError()) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_DIRECTORY:
        return std::make_error_code(std::errc::not_a_directory);
    case ERROR_FILENAME_EXCED_RANGE:
        return std::make_error_code(std::errc::filename_too_long);
    case ERROR_ACCESS_DENIED:
        return std::make_error_code(std::errc::permission_denied);
    default:
        return {static_cast<int>(error), std::system_category()};
    }
}

// The system's own code and text, for errors that reach the user as they are (a process that cannot start).
inline std::error_code systemError(DWORD error = GetLastError()) {
    return {static_cast<int>(error), std::system_category()};
}

} // namespace quorandel::platform_win32
