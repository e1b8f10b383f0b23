// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StartupMessage.h"

#include <algorithm>

namespace quorandel::ui {
namespace {

// Traced: `a b"c` holds a blank, so it becomes `"a b\"c"`; `abc` is returned as it is, and an
// empty value becomes `""`.
std::string quoted(const std::string& value) {
    if (!value.empty() && value.find_first_of(" \t\n\"\\") == std::string::npos)
        return value;
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

} // namespace

std::string startupMessage(const std::string& type, const StartupMessageFields& fields) {
    std::string message = type + ":";
    for (const auto& [key, value] : fields)
        message += " " + key + "=" + quoted(value);
    return message;
}

// Gives size/20 + 1 pieces: a 20-byte message yields two, the second all NULs; a 25-byte one
// yields two, the second 5 bytes then 15 NULs.
std::vector<std::array<char, 20>> startupMessagePieces(const std::string& message) {
    std::vector<std::array<char, 20>> pieces;
    // One byte more than the text: its NUL tells the receiver the message is complete.
    for (std::size_t at = 0; at <= message.size(); at += 20) {
        // Zero-initialised, so bytes left uncopied serve as both the ending NUL and the padding.
        std::array<char, 20> piece{};
        std::copy_n(message.begin() + static_cast<std::ptrdiff_t>(at),
                    std::min<std::size_t>(20, message.size() - at), piece.begin());
        pieces.push_back(piece);
    }
    return pieces;
}

} // namespace quorandel::ui
