// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Backend.h"

#include "platform/linux/FileLockProbe.h"
#include "platform/linux/GioShell.h"
#include "platform/linux/InotifyChangeNotification.h"
#include "platform/linux/PosixDirectory.h"
#include "platform/linux/PosixFileSync.h"

namespace quorandel::platform {

// Each factory below returns a new Linux object behind its platform port, and the caller owns it
// through the unique_ptr.
std::unique_ptr<Directory> makeDirectory() {
    return std::make_unique<platform_linux::PosixDirectory>();
}

std::unique_ptr<ChangeNotificationFactory> makeChangeNotificationFactory() {
    return std::make_unique<platform_linux::InotifyChangeNotificationFactory>();
}

// The callback is moved into the shell, so the caller's copy is left empty afterwards.
std::unique_ptr<Shell> makeShell(std::function<void(OwnerWindow)> bringToFront) {
    return std::make_unique<platform_linux::GioShell>(std::move(bringToFront));
}

std::unique_ptr<FileLocks> makeFileLocks() {
    return std::make_unique<platform_linux::FileLockProbe>();
}

// Another PosixFileSync, separate from the one that applyDataLocation hands to the settings code
// through systemFileSync().
std::unique_ptr<FileSync> makeFileSync() {
    return std::make_unique<platform_linux::PosixFileSync>();
}

} // namespace quorandel::platform
