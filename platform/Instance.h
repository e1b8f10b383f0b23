#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

// The per-user single-instance lock and the message channel between two starts of the program.
class Instance {
public:
    Instance() = default;
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    virtual ~Instance() = default;

    // Takes the per-user lock; true when this process now holds it. Any failure counts as
    // "another instance runs". The lock is held until this object goes or the process ends.
    virtual bool tryBecomeFirst() = 0;

    // Only after tryBecomeFirst() returned true. Starts receiving messages from other starts of the
    // same user; onMessage runs on a background thread of the receiver, one message at a time, and
    // the sender is answered once it returns. Raises std::runtime_error when the endpoint cannot be
    // created.
    virtual void listen(std::function<void(const InstanceMessage&)> onMessage) = 0;

    // Sends to the running instance and waits for its answer. False when no instance listens, the
    // peer is not of this user, or no answer came in time.
    virtual bool send(const InstanceMessage& message) = 0;
};

} // namespace quorandel::platform
