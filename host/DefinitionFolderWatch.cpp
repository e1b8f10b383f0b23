// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/DefinitionFolderWatch.h"

#include "pipeline/WatcherRegistry.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quorandel {

DefinitionFolderWatch::DefinitionFolderWatch(Services services)
    : services_(std::move(services)), quietTimer_(services_.timers.createTimer()) {
    quietTimer_->setInterval(QuietTime.count());
    // The timer stays off until a change arrives; it then acts as a one-shot.
    quietTimer_->setEnabled(false);
    quietTimer_->setCallback([this] { onQuietTimeElapsed(); });
}

DefinitionFolderWatch::~DefinitionFolderWatch() {
    stop();
}

void DefinitionFolderWatch::start(const std::string& dataFolder) {
    auto monitor = std::make_unique<FolderMonitor>(services_.engine);
    // Every change restarts the quiet time: an editor's save is several steps, a copy many files.
    monitor->setOnChange([this](FolderMonitor&) {
        // Switching off and on restarts the full second: changes at 0 ms and 700 ms lead to one
        // check at about 1700 ms.
        quietTimer_->setEnabled(false);
        quietTimer_->setEnabled(true);
    });
    monitor->watch(dataFolder);
    monitor_ = std::move(monitor);
}

void DefinitionFolderWatch::stop() {
    quietTimer_->setEnabled(false);
    if (monitor_)
        monitor_->cancel();
    monitor_.reset();
}

void DefinitionFolderWatch::loading() {
    loaded_ = fingerprint();
}

void DefinitionFolderWatch::onQuietTimeElapsed() {
    // Switched off first, so one quiet period leads to at most one comparison.
    quietTimer_->setEnabled(false);
    // The reload calls loading(), which stores the new fingerprint, so later periods compare
    // against what that reload read.
    if (fingerprint() != loaded_)
        services_.reload();
}

std::vector<std::string> DefinitionFolderWatch::fingerprint() {
    std::vector<std::string> files = WatcherRegistry::definitionFiles();
    for (auto& file : files) {
        std::error_code sizeError, timeError;
        // Error codes instead of exceptions: a file removed between listing and reading counts as
        // size 0 and time 0.
        const auto size = std::filesystem::file_size(file, sizeError);
        const auto written = std::filesystem::last_write_time(file, timeError);
        file += '\n' + std::to_string(sizeError ? 0 : size) + '\n' +
                std::to_string(timeError ? 0 : written.time_since_epoch().count());
    }
    // Sorting makes the listing order irrelevant to the comparison with loaded_.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace quorandel
