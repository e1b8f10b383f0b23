// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace quorandel {

// The strict text-to-integer conversion: optional sign, then decimal digits or "$" and hexadecimal
// digits, within 32 bits (hexadecimal wraps like an unsigned 32-bit pattern). Nothing else is accepted.
std::optional<int> tryStrToInt(const std::string& text);

// tryStrToInt, raising "''<text>'' is not a valid integer value" for anything it refuses.
int parseStrictInt(const std::string& text);

// Integers in definition files: a text of three or more characters starting "0x" or "0X" is
// hexadecimal, otherwise tryStrToInt applies; nullopt means the value counts as missing.
std::optional<int> parseIniInteger(const std::string& text);

} // namespace quorandel
