// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/Win32Error.h"

#include "platform/PathRules.h"
#include "platform/win32/SystemMessage.h"
#include "platform/win32/WideText.h"

#include <string>

namespace quorandel::platform_win32 {
namespace {

// A drive or share that cannot be reached: no such drive letter, no medium, a server or share gone.
bool isUnreachableVolume(DWORD error) {
    switch (error) {
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETNAME_DELETED:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE:
    case ERROR_UNRECOGNIZED_VOLUME:
        return true;
    default:
        return false;
    }
}

class Win32Category final : public std::error_category {
public:
    const char* name() const noexcept override { return "win32"; }
    std::string message(int code) const override { return systemMessage(static_cast<unsigned long>(code)); }

    // The C++ library's own mapping of Windows codes (a missing file or folder, an invalid name, a
    // refusal, ...), with every drive or share that is not there as "no such device".
    std::error_condition default_error_condition(int code) const noexcept override {
        if (isUnreachableVolume(static_cast<DWORD>(code)))
            return std::errc::no_such_device;
        return std::system_category().default_error_condition(code);
    }

    // A folder on a drive that is not there is missing as well: callers that only ask whether something
    // exists need not know about drives.
    bool equivalent(int code, const std::error_condition& condition) const noexcept override {
        if (condition == std::errc::no_such_file_or_directory &&
            isUnreachableVolume(static_cast<DWORD>(code)))
            return true;
        return default_error_condition(code) == condition;
    }
};

} // namespace

const std::error_category& win32Category() {
    static const Win32Category category;
    return category;
}

std::error_code folderError(DWORD error, const std::string& folder) {
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) {
        const std::string root = platform::withTrailingSeparator(platform::pathRoot(folder));
        // A path without a root is relative to the current drive, which is there.
        if (!root.empty() && GetDriveTypeW(wide(root).c_str()) == DRIVE_NO_ROOT_DIR)
            return win32Error(ERROR_INVALID_DRIVE);
    }
    return win32Error(error);
}

} // namespace quorandel::platform_win32
