// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ChangeNotification.h"
#include "platform/Directory.h"
#include "platform/FileLocks.h"
#include "platform/FileSync.h"
#include "platform/Shell.h"

#include <functional>
#include <memory>

namespace quorandel::platform {

// The ports of the system the program is built for, made by its one backend (platform/<system>/Backend.cpp),
// so that code above the ports needs no backend's names.
std::unique_ptr<Directory> makeDirectory();
std::unique_ptr<ChangeNotificationFactory> makeChangeNotificationFactory();
// bringToFront is what the program does to raise its window; none does nothing.
std::unique_ptr<Shell> makeShell(std::function<void(OwnerWindow)> bringToFront = {});
std::unique_ptr<FileLocks> makeFileLocks();
std::unique_ptr<FileSync> makeFileSync();

} // namespace quorandel::platform
