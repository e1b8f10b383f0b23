// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Byte-level text rules shared by every layer: text is UTF-8 in memory, file names are bytes, and
// the comparisons the program makes without regard to case are ASCII-only (the same on every locale).
namespace quorandel {

// Length of the well-formed UTF-8 sequence that starts at pos, or 0 when none does (a stray or
// over-long byte, a cut sequence, a code point above U+10FFFF). Encoded surrogates (ED A0..BF xx)
// count as well-formed only with allowSurrogates: they stand for unpaired units of UTF-16 files.
// The code point goes to *codePoint when it is not null.
std::size_t utf8SequenceAt(std::string_view text, std::size_t pos, char32_t* codePoint = nullptr,
                           bool allowSurrogates = false);

bool isValidUtf8(std::string_view text);

void appendUtf8(std::string& out, char32_t codePoint);

// One code point as UTF-16LE bytes: a surrogate pair above U+FFFF.
void appendUtf16Le(std::string& out, char32_t codePoint);

constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char32_t asciiLower(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c;
}
constexpr char32_t asciiUpper(char32_t c) {
    return c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c;
}
std::string asciiLower(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);
bool lessIgnoringAsciiCase(std::string_view a, std::string_view b);

// A system error message as it goes into a sentence: without the full stop, blanks and control
// characters some systems end it with.
std::string trimSystemMessage(std::string message);

} // namespace quorandel
