// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ChangeNotification.h"
#include "platform/Directory.h"
#include "platform/UiThread.h"

namespace quorandel {

class NotifierThreads;

// What the monitors need from the platform, and who runs their notifier threads. The first three must
// outlive every monitor and its notifier thread (see NotifierThreads::joinAll); the directory is also used
// from notifier threads.
struct EngineServices {
    platform::UiThread& uiThread;
    platform::ChangeNotificationFactory& notifications;
    platform::Directory& directory;
    NotifierThreads& threads;
};

} // namespace quorandel
