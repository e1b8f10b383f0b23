// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Instance.h"
#include "platform/win32/UniqueHandle.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace quorandel::platform_win32 {

// One instance per session: the named mutex "Quorandel.FrmInstance" in the session's namespace, and a
// named pipe that only this user may open (its access list names the user alone, remote clients are
// refused) as the channel of a second start. The pipe's name carries the user and the session, and a
// sender checks that the pipe it reached belongs to this user. The receiver runs its own thread, gives a
// peer a bounded time for a complete message and drops anything malformed.
class Win32Instance final : public platform::Instance {
public:
    struct Timeouts {
        std::chrono::milliseconds peer{2000};
        std::chrono::milliseconds reply{10000};
    };

    // name: the mutex's name and the first part of the pipe's; tests use their own.
    explicit Win32Instance(std::string name = platform::InstanceName);
    Win32Instance(std::string name, Timeouts timeouts);
    ~Win32Instance() override;

    platform::Result<void, platform::InstanceError> tryBecomeFirst() override;
    platform::Result<void, platform::InstanceError>
    listen(std::function<void(const platform::InstanceMessage&)> onMessage, std::uint8_t answer = 0) override;
    platform::Result<void, platform::InstanceError> send(const platform::InstanceMessage& message,
                                                         std::uint8_t* answer = nullptr) override;

private:
    void serve(HANDLE pipe, std::function<void(const platform::InstanceMessage&)> onMessage,
               std::uint8_t answer);

    std::string name_;
    std::wstring pipeName_;
    Timeouts timeouts_;
    UniqueHandle mutex_;
    UniqueHandle stop_;
    std::thread receiver_;
};

} // namespace quorandel::platform_win32
