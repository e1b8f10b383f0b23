// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/EngineServices.h"
#include "engine/NotifierThreads.h"
#include "pipeline/LauncherRunner.h"
#include "platform/Backend.h"

#include <memory>

namespace quorandel {

// What a program runs on from this system's backend, made together and let go in reverse order: the
// notifier threads end before the notifications and folders they use.
struct BackendPorts {
    std::unique_ptr<platform::ChangeNotificationFactory> notifications =
        platform::makeChangeNotificationFactory();
    std::unique_ptr<platform::Directory> directory = platform::makeDirectory();
    NotifierThreads notifierThreads;
    std::unique_ptr<platform::Shell> shell = platform::makeShell();
    std::unique_ptr<platform::FileLocks> locks = platform::makeFileLocks();
    LauncherRunner runner{*shell, *locks, platform::systemClock()};

    // The engine's services with this UI thread.
    EngineServices engine(platform::UiThread& uiThread) {
        return {uiThread, *notifications, *directory, notifierThreads};
    }
};

} // namespace quorandel
