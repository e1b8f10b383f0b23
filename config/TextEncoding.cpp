// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/TextEncoding.h"

#include "base/Text.h"

#include <array>
#include <cstdint>

namespace quorandel {
namespace {

// Indexed by the byte minus 0x80, for the bytes 0x80 to 0x9F. Decoding reads it by index; encoding
// searches it for the code point and writes 0x80 plus the index found.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Reads little-endian units from start, after the mark; a lone last byte is never read. A high
// surrogate followed by a low one joins into one code point: D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600. Any other unit, an unpaired surrogate included, is appended on its own.
std::string decodeUtf16Le(const std::string& bytes, std::size_t start) {
    std::string out;
    out.reserve(bytes.size());
    const auto unitAt = [&](std::size_t i) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    std::size_t i = start;
    while (i + 1 < bytes.size()) {
        const std::uint16_t u = unitAt(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < bytes.size()) {
            const std::uint16_t low = unitAt(i);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                i += 2;
                appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
                continue;
            }
        }
        appendUtf8(out, u);
    }
    return out;
}

std::string decodeCp1252(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Every byte outside 0x80 to 0x9F becomes the code point of its own value.
        appendUtf8(out, (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b);
    }
    return out;
}

std::optional<std::string> encodeUtf16Le(const std::string& text) {
    std::string out = "\xFF\xFE";
    out.reserve(2 + text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        // A length of 0 marks bytes that start no sequence, and the whole text is refused rather
        // than written altered.
        const std::size_t len = utf8SequenceAt(text, i, &cp, true);
        if (len == 0)
            return std::nullopt;
        i += len;
        appendUtf16Le(out, cp);
    }
    return out;
}

std::optional<std::string> encodeCp1252(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        const std::size_t len = utf8SequenceAt(text, i, &cp, false);
        if (len == 0)
            return std::nullopt;
        i += len;
        // These code points each fit in one byte of the same value. Others must be found in the
        // table, and one that is not found makes the text unencodable.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        std::size_t k = 0;
        while (k < kCp1252High.size() && kCp1252High[k] != cp)
            ++k;
        if (k == kCp1252High.size())
            return std::nullopt;
        out += static_cast<char>(0x80 + k);
    }
    return out;
}

} // namespace

// The order matters: the UTF-16 mark is tested before the UTF-8 one, and only unmarked text that
// is not valid UTF-8 is taken as Windows-1252, so plain ASCII reads as Utf8.
DecodedText decodeText(const std::string& bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return {TextEncoding::Utf16Le, decodeUtf16Le(bytes, 2)};
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        return {TextEncoding::Utf8Bom, bytes.substr(3)};
    if (isValidUtf8(bytes))
        return {TextEncoding::Utf8, bytes};
    return {TextEncoding::Windows1252, decodeCp1252(bytes)};
}

std::optional<std::string> encodeText(const std::string& text, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8:
        // Bytes that are not UTF-8 would make the next reading take the file for Windows-1252.
        if (!isValidUtf8(text))
            return std::nullopt;
        return text;
    case TextEncoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text;
    case TextEncoding::Utf16Le:
        return encodeUtf16Le(text);
    case TextEncoding::Windows1252:
        return encodeCp1252(text);
    }
    // Reached only for a value outside the enumerators.
    return std::nullopt;
}

std::size_t utf16Length(const std::string& text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8SequenceAt(text, i, nullptr, true);
        // A four-byte sequence needs a surrogate pair, which is two units. An invalid byte
        // advances by one, so the loop always moves on.
        units += len == 4 ? 2 : 1;
        i += len == 0 ? 1 : len;
    }
    return units;
}

std::string truncateUtf16(const std::string& text, std::size_t maxUnits) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = utf8SequenceAt(text, i, nullptr, true);
        const std::size_t need = len == 4 ? 2 : 1;
        // Stops before a character that would go past the limit: with maxUnits 3, "ab" followed by
        // a four-byte character would need 4 units, so "ab" is returned.
        if (units + need > maxUnits)
            break;
        units += need;
        i += len == 0 ? 1 : len;
    }
    return text.substr(0, i);
}

void popLastCharacter(std::string& text) {
    if (text.empty())
        return;
    // Step back over up to three continuation bytes to a lead byte whose sequence ends exactly here.
    for (std::size_t back = 2; back <= 4 && back <= text.size(); ++back) {
        const std::size_t start = text.size() - back;
        if (utf8SequenceAt(text, start, nullptr, true) == back) {
            text.erase(start);
            return;
        }
    }
    // No longer sequence ended at the end, so the last byte goes alone. For "ab", back 2 starts at
    // "a", a one-byte sequence, and back 3 exceeds the size, so "b" is popped.
    text.pop_back();
}

} // namespace quorandel
