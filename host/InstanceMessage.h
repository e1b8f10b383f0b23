// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Instance.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quorandel {

// The commands of the single-instance hand-over, stored in one byte.
enum InstanceCommand : std::uint8_t {
    INST_INIT = 0,
    INST_POPUP = 1,
    INST_PARAM = 2,
    INST_CONFIG = 3,
    INST_DEFAULT = 4,
};

// What the running instance answers a hand-over with: whether it has windows to bring forward. An
// instance that answers nothing else (an older one) has them.
enum class RunningInstance : std::uint8_t {
    WithWindows = 0,
    Headless = 1,
};

// Size in bytes of the text's UTF-16 code units.
std::size_t byteLength(const std::u16string& text);

// The data bytes of a hand-over: the text and one NUL, as UTF-16LE.
std::string encodeInstanceData(const std::u16string& text);

// The text of a hand-over's data: up to its first NUL, never past the data; an odd last byte is
// not part of any character.
std::u16string instanceText(std::string_view data);

// INST_PARAM unless the text is a whole number as the program's integers are written (optional sign,
// decimal or "$" and hexadecimal, 32-bit range); then the number's lowest 8 bits, whatever member they
// name.
InstanceCommand decodeInstanceCommand(std::string_view data);

// Sends text to the running instance and waits for it to be handled; nothing happens when no
// instance runs. Succeeds when the running instance answered; what it is then goes to running.
platform::Result<void, platform::InstanceError> sendInstanceMessage(platform::Instance& instance,
                                                                    const std::u16string& text,
                                                                    RunningInstance* running = nullptr);

// Starts the receiver; onCommand runs on the receiver's own thread for every message, decoded, and
// the sender waits until it returns; it is then told what this instance is. Messages the receiver
// drops never reach it.
platform::Result<void, platform::InstanceError>
listenForInstanceCommands(platform::Instance& instance, std::function<void(InstanceCommand)> onCommand,
                          RunningInstance self = RunningInstance::WithWindows);

// What the log and the user are told about a failure of the instance lock, its receiver or a hand-over.
std::string instanceErrorText(const platform::InstanceError& error);

// What the running instance does for a received command: INST_POPUP brings the application to the
// front, then shows the main window; INST_DEFAULT shows the main window, then brings it to the front;
// anything else does nothing. UI thread.
void actOnInstanceCommand(InstanceCommand command, const std::function<void()>& showMainWindow,
                          const std::function<void()>& forceForeground);

} // namespace quorandel
