// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace quorandel {

// How a profile file's bytes are stored. Text is handled as UTF-8 in memory whatever the file holds.
enum class TextEncoding {
    Utf8,        // no byte-order mark
    Utf8Bom,     // byte-order mark; the bytes after it pass through untouched, valid UTF-8 or not
    Utf16Le,     // byte-order mark FF FE
    Windows1252, // a file without a mark whose bytes are not valid UTF-8
};

struct DecodedText {
    TextEncoding encoding;
    std::string text;
};

// Recognises the encoding from the bytes and converts them to UTF-8. Unpaired UTF-16 surrogates are kept
// as three-byte sequences so they can be written back unchanged.
DecodedText decodeText(const std::string& bytes);

// Converts text back into the encoding, mark included; nullopt when the encoding cannot hold the text
// exactly (a character outside Windows-1252, bytes that are not UTF-8 in a UTF-16 or unmarked file).
std::optional<std::string> encodeText(const std::string& text, TextEncoding encoding);

// Length in UTF-16 units; a byte that does not start a valid sequence counts as one unit.
std::size_t utf16Length(const std::string& text);

// The longest prefix of at most maxUnits UTF-16 units that does not cut a character in two.
std::string truncateUtf16(const std::string& text, std::size_t maxUnits);

// Removes the last character (a whole UTF-8 sequence, or one byte that starts none).
void popLastCharacter(std::string& text);

} // namespace quorandel
