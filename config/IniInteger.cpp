// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/IniInteger.h"

#include <cstdint>
#include <stdexcept>

namespace quorandel {

// Accepts an optional sign, then "$" for hex, then digits only, with no blanks; the magnitude is
// checked against 32 bits as it grows, so a long string fails instead of overflowing.
std::optional<int> tryStrToInt(const std::string& text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const bool hex = i < text.size() && text[i] == '$';
    if (hex)
        ++i;
    if (i == text.size())
        return std::nullopt;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    std::int64_t result;
    if (hex) {
        // Hex wraps into the int range: "$FFFFFFFF" gives -1, and "-$FFFFFFFF" gives 1.
        result = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    } else {
        result = static_cast<std::int64_t>(value);
        // A decimal value must fit an int: "-2147483648" passes, "2147483648" fails.
        if (result > (negative ? 2147483648LL : 2147483647LL))
            return std::nullopt;
    }
    if (negative)
        result = -result;
    return static_cast<int>(static_cast<std::int32_t>(result));
}

int parseStrictInt(const std::string& text) {
    if (const auto value = tryStrToInt(text))
        return *value;
    throw std::runtime_error("''" + text + "'' is not a valid integer value");
}

std::optional<int> parseIniInteger(const std::string& text) {
    // A leading "0x" or "0X" becomes the "$" form; "-0x10" fails, because the prefix is looked for
    // only at the very start.
    if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return tryStrToInt("$" + text.substr(2));
    return tryStrToInt(text);
}

} // namespace quorandel
