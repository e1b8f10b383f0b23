// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/FolderMonitor.h"
#include "platform/Timer.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorandel {

// Watches the data folder for definition files changed, added or removed by hand, and asks for a reload
// once the folder has been quiet for a second. A reload is asked for only when the definition files
// differ from what the last load read, so the program's own writes, each followed by its own reload, and
// every other file of the folder (settings, log, locks) cause none. UI thread.
class DefinitionFolderWatch {
public:
    static constexpr std::chrono::milliseconds QuietTime{1000};

    struct Services {
        EngineServices engine;
        platform::TimerFactory& timers;
        // Reloads the watchers; it calls loading() itself, as every reload does.
        std::function<void()> reload;
    };

    explicit DefinitionFolderWatch(Services services);
    ~DefinitionFolderWatch();
    DefinitionFolderWatch(const DefinitionFolderWatch&) = delete;
    DefinitionFolderWatch& operator=(const DefinitionFolderWatch&) = delete;

    // Starts watching the data folder. Raises when a system limit refuses the watch.
    void start(const std::string& dataFolder);
    void stop();
    // Every load of the definitions calls this just before it reads them.
    void loading();
    void onQuietTimeElapsed();

private:
    // Each definition file with its size and last-write time, in name order.
    static std::vector<std::string> fingerprint();

    Services services_;
    std::unique_ptr<FolderMonitor> monitor_;
    std::unique_ptr<platform::Timer> quietTimer_;
    std::vector<std::string> loaded_;
};

} // namespace quorandel
