// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ChangeNotification.h"
#include "platform/ChangedNames.h"
#include "platform/win32/UniqueHandle.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>
#include <windows.h>

namespace quorandel::platform_win32 {

// ReadDirectoryChangesW on the folder, overlapped: a wait sleeps on the read's event and on a stop event,
// so an idle watcher never wakes and a stop takes effect at once. The read stays issued between waits, so
// a change made while a hand-over runs wakes the next wait. Lost events (a full buffer,
// ERROR_NOTIFY_ENUM_DIR) make the names unknown, so the next hand-over looks at every file. A folder on a
// share also wakes every poll interval, with the names unknown: other machines' changes raise no event.
class Win32ChangeNotification final : public platform::ChangeNotification {
public:
    // pollInterval: how often a folder on a share is compared as a whole; zero: never.
    explicit Win32ChangeNotification(std::chrono::milliseconds pollInterval = {});
    ~Win32ChangeNotification() override;

    platform::Result<void> arm(const std::string& folder) override;
    void disarm() override;
    platform::ChangeWait wait(std::optional<std::chrono::milliseconds> timeout) override;
    std::optional<std::vector<std::string>> takeChangedNames() override;
    void forgetChangedNames() override;
    void stop() override;
    bool stopRequested() const override { return stopRequested_; }
    // The armed folder's volume serial number.
    std::uint64_t fileSystem() const override { return fileSystem_; }
    std::optional<std::chrono::milliseconds> pollInterval() const override;

private:
    enum class Read { Changed, Gone };
    // Issues the next read; false when the folder can no longer be read.
    bool issueRead();
    // Takes a completed read's result.
    Read collect();

    std::string folder_;
    UniqueHandle directory_;
    UniqueHandle readDone_;
    UniqueHandle stopEvent_;
    OVERLAPPED overlapped_{};
    bool reading_ = false;
    std::vector<DWORD> buffer_; // DWORD-aligned, as the call requires

    std::mutex namesMutex_;
    platform::ChangedNames changedNames_;
    bool namesKnown_ = false;
    std::atomic<bool> stopRequested_{false};
    std::atomic<std::uint64_t> fileSystem_{0};
    const std::chrono::milliseconds pollInterval_;
    std::atomic<bool> polled_{false};
    std::chrono::steady_clock::time_point nextPoll_;
};

class Win32ChangeNotificationFactory final : public platform::ChangeNotificationFactory {
public:
    std::unique_ptr<platform::ChangeNotification> create() override {
        return std::make_unique<Win32ChangeNotification>(pollInterval());
    }
};

} // namespace quorandel::platform_win32
