// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Instance.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace quorandel::platform_linux {

// Single instance per user: an exclusive flock on "Quorandel.FrmInstance.lock" and a Unix stream
// socket "Quorandel.FrmInstance" (mode 0600) in the user's runtime folder. The receiver runs its own
// small thread; it accepts only peers of this user, gives each peer a bounded time to deliver a
// complete message and drops anything malformed.
// With a data folder, a second lock of the same name there keeps two copies with different runtime folders
// (a service and a login shell) off one data folder; its holder writes its socket's path into it, so a
// second start from another runtime folder still hands over.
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

    // Also lock the data folder (before tryBecomeFirst).
    void setDataFolder(std::string dataFolder) { dataFolder_ = std::move(dataFolder); }
    // Why the data folder could not be locked (a read-only folder): this copy runs, but another one with
    // another runtime folder is not kept off it. Empty when it is locked or was not asked for.
    const std::optional<platform::InstanceError>& dataFolderLockProblem() const { return dataLockProblem_; }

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
    platform::Result<void, platform::InstanceError> lockDataFolder();
    // Where to reach the running instance: its socket as its data-folder lock names it when that lock
    // was found held, otherwise the socket in our runtime folder.
    std::string handOverPath() const;

    std::string folder_;
    std::string dataFolder_;
    std::optional<platform::InstanceError> dataLockProblem_;
    // The data folder's lock was held by another copy.
    bool dataFolderHeld_ = false;
    Timeouts timeouts_;
    std::unique_ptr<Impl> impl_;
};

} // namespace quorandel::platform_linux
