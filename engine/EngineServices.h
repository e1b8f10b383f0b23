#pragma once

#include "platform/ChangeNotification.h"
#include "platform/Directory.h"
#include "platform/UiThread.h"

namespace quorandel {

// What the monitors need from the platform. All three must outlive every monitor and its notifier thread
// (see NotifierThreads::joinAll); the directory is also used from notifier threads.
struct EngineServices {
    platform::UiThread& uiThread;
    platform::ChangeNotificationFactory& notifications;
    platform::Directory& directory;
};

} // namespace quorandel
