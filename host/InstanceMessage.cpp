// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/InstanceMessage.h"

#include "config/IniInteger.h"

#include <optional>

namespace quorandel {

namespace {

// The program's one integer conversion, on the text if it is plain ASCII (no other text is a number).
std::optional<int> toInteger(const std::u16string& text) {
    std::string ascii;
    for (const char16_t unit : text) {
        // A NUL or any non-ASCII unit makes the text no number, so tryStrToInt sees plain ASCII
        // only.
        if (unit == 0 || unit > 0x7f)
            return std::nullopt;
        ascii.push_back(static_cast<char>(unit));
    }
    // Per the program's integer format: optional sign, decimal or "$" and hexadecimal, 32-bit
    // range.
    return tryStrToInt(ascii);
}

} // namespace

std::size_t byteLength(const std::u16string& text) {
    // Two bytes per UTF-16 unit: "4" gives 2, and a character written as a surrogate pair counts
    // 4.
    return 2 * text.size();
}

std::string encodeInstanceData(const std::u16string& text) {
    // The closing NUL is part of the data: "4" becomes the four bytes '4', 0, 0, 0.
    const std::u16string withNul = text + u'\0';
    std::string data;
    data.reserve(byteLength(withNul));
    for (const char16_t unit : withNul) {
        // Low byte first: the data is UTF-16LE on any host byte order.
        data.push_back(static_cast<char>(unit & 0xff));
        data.push_back(static_cast<char>(unit >> 8));
    }
    return data;
}

std::u16string instanceText(std::string_view data) {
    std::u16string text;
    // i + 1 < size stops before an odd last byte: 5 bytes give at most two units.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                                (static_cast<unsigned char>(data[i + 1]) << 8));
        // Reading stops at the first NUL and ignores the rest; data without one is read to its
        // last whole pair.
        if (unit == u'\0')
            break;
        text.push_back(unit);
    }
    return text;
}

InstanceCommand decodeInstanceCommand(std::string_view data) {
    const auto number = toInteger(instanceText(data));
    // Any text that is not a number, an empty one included, counts as INST_PARAM.
    if (!number)
        return INST_PARAM;
    // The detour through uint32 keeps the lowest 8 bits: 260 gives 4, INST_DEFAULT, and -1 gives
    // 0xffffffff, so 255, which names no member.
    return static_cast<InstanceCommand>(static_cast<std::uint32_t>(*number) & 0xff);
}

platform::Result<void, platform::InstanceError>
sendInstanceMessage(platform::Instance& instance, const std::u16string& text, RunningInstance* running) {
    platform::InstanceMessage message;
    message.data = encodeInstanceData(text);
    // Stays 0, WithWindows, unless send writes the answer.
    std::uint8_t answer = 0;
    auto sent = instance.send(message, &answer);
    // running is set only on success; any answer byte other than 1 counts as WithWindows.
    if (sent && running != nullptr)
        *running = answer == static_cast<std::uint8_t>(RunningInstance::Headless)
                       ? RunningInstance::Headless
                       : RunningInstance::WithWindows;
    return sent;
}

platform::Result<void, platform::InstanceError>
listenForInstanceCommands(platform::Instance& instance, std::function<void(InstanceCommand)> onCommand,
                          RunningInstance self) {
    return instance.listen(
        [onCommand = std::move(onCommand)](const platform::InstanceMessage& message) {
            onCommand(decodeInstanceCommand(message.data));
        },
        static_cast<std::uint8_t>(self));
}

void actOnInstanceCommand(InstanceCommand command, const std::function<void()>& showMainWindow,
                          const std::function<void()>& forceForeground) {
    switch (command) {
    // INST_POPUP brings the application forward before showing the window; INST_DEFAULT does the
    // same in the opposite order.
    case INST_POPUP:
        forceForeground();
        showMainWindow();
        break;
    case INST_DEFAULT:
        showMainWindow();
        forceForeground();
        break;
    // INST_INIT, INST_PARAM, INST_CONFIG and values naming no member are ignored.
    default:
        break;
    }
}

std::string instanceErrorText(const platform::InstanceError& error) {
    using Step = platform::InstanceStep;
    const std::string& path = error.path;
    // The code's system text, appended for the steps that have an underlying cause.
    const std::string cause = error.code.message();
    switch (error.step) {
    case Step::CreateFolder:
        return "cannot create the instance folder " + path + ": " + cause;
    case Step::InspectFolder:
        return "cannot inspect the instance folder " + path + ": " + cause;
    case Step::FolderNotPrivate:
        return "the instance folder " + path +
               " is not a private folder of this user; remove it and start again";
    case Step::OpenLock:
        return "cannot open " + path + ": " + cause;
    case Step::LockHeldElsewhere:
        return "another instance holds " + path;
    case Step::Lock:
        return "cannot lock " + path + ": " + cause;
    case Step::SocketPathTooLong:
        return "instance socket path is too long: " + path;
    case Step::RemoveStaleSocket:
        return "cannot remove the stale socket " + path + ": " + cause;
    case Step::CreateListener:
        return "cannot create the instance socket: " + cause;
    case Step::Bind:
        return "cannot bind " + path + ": " + cause;
    case Step::Restrict:
        return "cannot restrict " + path + ": " + cause;
    case Step::Listen:
        return "cannot listen on " + path + ": " + cause;
    case Step::CreateWake:
        return "cannot create the receiver's wake-up descriptor: " + cause;
    case Step::RecordSocket:
        return "cannot record where this instance listens in " + path + ": " + cause;
    case Step::MessageTooLarge:
        return "the message is too large";
    case Step::CreateSocket:
        return "cannot create a socket: " + cause;
    case Step::Connect:
        return "no running instance answers at " + path + ": " + cause;
    case Step::OtherUser:
        return "the instance socket " + path + " belongs to another user";
    case Step::Send:
        return "cannot send to the running instance";
    case Step::NoAnswer:
        return "the running instance did not answer";
    case Step::ClosedWithoutAnswer:
        return "the running instance closed the connection without an answer";
    }
    // Reached only for a step value none of the cases name; the cause alone is then returned.
    return cause;
}

} // namespace quorandel
