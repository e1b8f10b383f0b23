/*
 * Carries a command from a second start to the running instance as message bytes. Text is encoded
 * as little-endian UTF-16 with a terminating zero, then decoded up to the first zero and read as
 * an integer whose low byte is the command. The listener wraps the caller's callback so that it
 * receives decoded commands, and ActOnInstanceCommand maps two of those commands onto showing and
 * raising the window.
 */
#include "host/UnitInstanceMessage.h"

#include "config/UnitIniInteger.h"

#include <optional>

namespace quorandel {

namespace {

// The program's one integer conversion, on the text if it is plain ASCII (no other text is a number).
std::optional<int> toInteger(const std::u16string& text) {
    std::string ascii;
    for (const char16_t unit : text) {
        // A zero or non-ASCII unit means the text is not a number at all.
        if (unit == 0 || unit > 0x7f)
            return std::nullopt;
        ascii.push_back(static_cast<char>(unit));
    }
    return tryStrToInt(ascii);
}

} // namespace

// Counts two bytes per UTF-16 unit; the terminator is included only if the string holds it.
std::size_t ByteLength(const std::u16string& text) {
    return 2 * text.size();
}

std::string EncodeInstanceData(const std::u16string& text) {
    const std::u16string withNul = text + u'\0';
    std::string data;
    data.reserve(ByteLength(withNul));
    for (const char16_t unit : withNul) {
        // Low byte first, then high byte.
        data.push_back(static_cast<char>(unit & 0xff));
        data.push_back(static_cast<char>(unit >> 8));
    }
    return data;
}

std::u16string InstanceText(std::string_view data) {
    std::u16string text;
    // An odd trailing byte is ignored, and decoding stops at the first zero unit, so data without
    // a terminator still decodes.
    for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                                (static_cast<unsigned char>(data[i + 1]) << 8));
        if (unit == u'\0')
            break;
        text.push_back(unit);
    }
    return text;
}

InstanceCommand DecodeInstanceCommand(std::string_view data) {
    const auto number = toInteger(InstanceText(data));
    // Text that is no integer becomes INST_PARAM.
    if (!number)
        return INST_PARAM;
    // Only the low byte is kept, so 257 becomes command 1.
    return static_cast<InstanceCommand>(static_cast<std::uint32_t>(*number) & 0xff);
}

bool SendInstanceMessage(platform::Instance& instance, const std::u16string& text) {
    platform::InstanceMessage message;
    message.data = EncodeInstanceData(text);
    return instance.send(message);
}

void ListenForInstanceCommands(platform::Instance& instance, std::function<void(InstanceCommand)> onCommand) {
    instance.listen([onCommand = std::move(onCommand)](const platform::InstanceMessage& message) {
        onCommand(DecodeInstanceCommand(message.data));
    });
}

void ActOnInstanceCommand(InstanceCommand command, const std::function<void()>& showMainWindow,
                          const std::function<void()>& forceForeground) {
    // The two commands differ only in order: INST_POPUP raises the window before showing it, and
    // INST_DEFAULT shows it before raising it. Any other command does nothing.
    switch (command) {
    case INST_POPUP:
        forceForeground();
        showMainWindow();
        break;
    case INST_DEFAULT:
        showMainWindow();
        forceForeground();
        break;
    default:
        break;
    }
}

} // namespace quorandel
