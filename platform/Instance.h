// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>

namespace quorandel::platform {

// The name of the instance lock and of the running instance's message endpoint.
inline constexpr const char* InstanceName = "Quorandel.FrmInstance";

// Hand-over data larger than this is refused by the receiver.
inline constexpr std::uint32_t MaxInstanceData = 64 * 1024;

// One hand-over message: the two numbers and the data bytes of a copy-data request.
struct InstanceMessage {
    std::uint64_t dwData = 0;
    std::string data; // cbData bytes
};

// The step of the lock, of the receiver or of a hand-over that failed.
enum class InstanceStep {
    CreateFolder, // the private folder of the lock and the socket
    InspectFolder,
    FolderNotPrivate, // it exists, but is not this user's alone
    OpenLock,
    LockHeldElsewhere, // another instance holds the lock
    Lock,
    SocketPathTooLong,
    RemoveStaleSocket,
    CreateListener,
    Bind,
    Restrict,
    Listen,
    CreateWake,   // the receiver's wake-up
    RecordSocket, // writing the socket's path into the data folder's lock
    MessageTooLarge,
    CreateSocket, // the sender's
    Connect,      // no running instance answers
    OtherUser,    // the socket belongs to another user
    Send,
    NoAnswer,
    ClosedWithoutAnswer,
};

// Why the lock, the receiver or a hand-over failed: the step, the system's code where the system refused
// it, and the file or folder it concerns where there is one.
struct InstanceError {
    InstanceStep step{};
    std::error_code code;
    std::string path;
};

// The per-user single-instance lock and the message channel between two starts of the program.
class Instance {
public:
    Instance() = default;
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    virtual ~Instance() = default;

    // Takes the per-user lock; succeeds when this process now holds it. Any failure counts as
    // "another instance runs". The lock is held until this object goes or the process ends.
    virtual Result<void, InstanceError> tryBecomeFirst() = 0;

    // Only after tryBecomeFirst() succeeded. Starts receiving messages from other starts of the
    // same user; onMessage runs on a background thread of the receiver, one message at a time, and
    // the sender is answered once it returns, with the byte answer. Fails when the endpoint cannot be
    // created.
    virtual Result<void, InstanceError> listen(std::function<void(const InstanceMessage&)> onMessage,
                                               std::uint8_t answer = 0) = 0;

    // Sends to the running instance and waits for its answer, stored in answer when given. Fails when
    // no instance listens, the peer is not of this user, or no answer came in time.
    virtual Result<void, InstanceError> send(const InstanceMessage& message,
                                             std::uint8_t* answer = nullptr) = 0;
};

} // namespace quorandel::platform
