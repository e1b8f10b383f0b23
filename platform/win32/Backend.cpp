// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Backend.h"

#include "platform/win32/ShareModeProbe.h"
#include "platform/win32/Win32ChangeNotification.h"
#include "platform/win32/Win32Directory.h"
#include "platform/win32/Win32FileSync.h"
#include "platform/win32/Win32Shell.h"

namespace quorandel::platform {

// Each factory hands the portable interface its Win32 implementation as a new object owned by the
// caller.
std::unique_ptr<Directory> makeDirectory() {
    return std::make_unique<platform_win32::Win32Directory>();
}

std::unique_ptr<ChangeNotificationFactory> makeChangeNotificationFactory() {
    return std::make_unique<platform_win32::Win32ChangeNotificationFactory>();
}

// bringToFront is moved into the shell unchanged.
std::unique_ptr<Shell> makeShell(std::function<void(OwnerWindow)> bringToFront) {
    return std::make_unique<platform_win32::Win32Shell>(std::move(bringToFront));
}

// Locks are found by probing share modes and reads, not by asking the system who holds the file.
std::unique_ptr<FileLocks> makeFileLocks() {
    return std::make_unique<platform_win32::ShareModeProbe>();
}

std::unique_ptr<FileSync> makeFileSync() {
    return std::make_unique<platform_win32::Win32FileSync>();
}

} // namespace quorandel::platform
