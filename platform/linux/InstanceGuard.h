#pragma once

#include "platform/Instance.h"

#include <chrono>
#include <memory>
#include <string>

namespace quorandel::platform_linux {

// Single instance per user: an exclusive flock on "Quorandel.FrmInstance.lock" and a Unix stream
// socket "Quorandel.FrmInstance" (mode 0600) in the user's runtime folder. The receiver runs its own
// small thread; it accepts only peers of this user, gives each peer a bounded time to deliver a
// complete message and drops anything malformed.
class InstanceGuard final : public platform::Instance {
public:
    struct Timeouts {
        // How long the receiver waits for one peer's complete message.
        std::chrono::milliseconds peer{2000};
        // How long a sender waits to connect (also for an instance still setting up its socket), to
        // send and for the answer.
        std::chrono::milliseconds reply{10000};
    };

    // folder: where the lock and the socket live; empty means instanceFolder(), looked up when needed.
    explicit InstanceGuard(std::string folder = {});
    InstanceGuard(std::string folder, Timeouts timeouts);
    // Stops the receiver, removes the socket and frees the lock. It waits for a message being handled,
    // so a handler that hops to the UI thread must be released (UI hand-over shut down) before this
    // runs on the UI thread.
    ~InstanceGuard() override;

    platform::Result<void, platform::InstanceError> tryBecomeFirst() override;
    platform::Result<void, platform::InstanceError>
    listen(std::function<void(const platform::InstanceMessage&)> onMessage, std::uint8_t answer = 0) override;
    platform::Result<void, platform::InstanceError> send(const platform::InstanceMessage& message,
                                                         std::uint8_t* answer = nullptr) override;

    // $XDG_RUNTIME_DIR when it is an absolute folder of this user's own; otherwise the 0700 folder
    // "quorandel-<uid>" in the temporary folder, created when missing and refused unless it is a real
    // folder owned by this user and closed to everyone else.
    static platform::Result<std::string, platform::InstanceError> instanceFolder();

private:
    struct Impl;
    platform::Result<void, platform::InstanceError> resolveFolder();

    std::string folder_;
    Timeouts timeouts_;
    std::unique_ptr<Impl> impl_;
};

} // namespace quorandel::platform_linux
