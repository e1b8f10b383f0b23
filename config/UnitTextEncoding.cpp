/*
 * Converts between file bytes and UTF-8 text. decodeText picks an encoding from a byte-order mark,
 * then from whether the bytes are valid UTF-8, and falls back to Windows-1252. encodeText turns
 * edited text back into the encoding it came from and refuses text that encoding cannot carry. One
 * UTF-8 scanner, sequenceLength, checks every step. With surrogates allowed, it also accepts the
 * three-byte forms that decoding writes for unpaired UTF-16 units, so those units survive a round
 * trip. The length helpers count and cut text in UTF-16 units on the same scanner.
 */
#include "config/UnitTextEncoding.h"

#include <array>
#include <cstdint>

namespace quorandel {
namespace {

// Code points of the bytes 0x80 to 0x9F, found at index byte - 0x80. Decoding indexes it and
// encoding searches it, so both directions share one mapping.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Length of the valid sequence starting at pos, or 0. With allowSurrogates, encoded surrogates
// (ED A0..BF xx) count as valid: they come from unpaired units of UTF-16 files.
std::size_t sequenceLength(const std::string& s, std::size_t pos, bool allowSurrogates, char32_t* out) {
    // Callers must pass pos < s.size(); only the bytes after the first are checked against the
    // end.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(pos);
    if (b0 < 0x80) {
        if (out)
            *out = b0;
        return 1;
    }
    std::size_t len;
    char32_t cp;
    // Leads C0 and C1 could only start overlong two-byte forms, and F5 and up would exceed
    // U+10FFFF. Both fall to the else branch as invalid, as do stray continuation bytes 80..BF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, not shortened.
    if (pos + len > s.size())
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms: E0 80 80 decodes to 0 and is refused, because the shortest form of 0
    // is one byte.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF && !allowSurrogates)
        return 0;
    if (out)
        *out = cp;
    return len;
}

// The caller gives cp <= 0x10FFFF. Surrogate values take the three-byte branch and produce the ED
// A0..BF forms that the scanner accepts with allowSurrogates.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Low byte first, that is, little-endian.
void appendUtf16Unit(std::string& out, std::uint16_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

std::string decodeUtf16Le(const std::string& bytes, std::size_t start) {
    std::string out;
    out.reserve(bytes.size());
    const auto unitAt = [&](std::size_t i) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    std::size_t i = start;
    // An odd trailing byte never forms a unit and is dropped.
    while (i + 1 < bytes.size()) {
        const std::uint16_t u = unitAt(i);
        i += 2;
        // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600. Any other surrogate is kept as its own value.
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
        // Bytes below 0x80 and from 0xA0 up equal their code points; only 0x80..0x9F go through
        // the table.
        appendUtf8(out, (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b);
    }
    return out;
}

std::optional<std::string> encodeUtf16Le(const std::string& text) {
    // Starts with the FF FE mark that decodeText looks for, so the file is read back as UTF-16.
    std::string out = "\xFF\xFE";
    out.reserve(2 + text.size() * 2);
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        const std::size_t len = sequenceLength(text, i, true, &cp);
        if (len == 0)
            return std::nullopt;
        i += len;
        // Splits a supplementary code point into a pair: 0x1F600 gives D83D and then DE00.
        if (cp >= 0x10000) {
            appendUtf16Unit(out, static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            appendUtf16Unit(out, static_cast<std::uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            appendUtf16Unit(out, static_cast<std::uint16_t>(cp));
        }
    }
    return out;
}

std::optional<std::string> encodeCp1252(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        // Surrogates are refused here, so text holding them cannot be written as Windows-1252.
        const std::size_t len = sequenceLength(text, i, false, &cp);
        if (len == 0)
            return std::nullopt;
        i += len;
        // These code points fit a single byte as they are. 0x80..0x9F are not among them and are
        // looked up in the table.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        std::size_t k = 0;
        while (k < kCp1252High.size() && kCp1252High[k] != cp)
            ++k;
        // A character with no Windows-1252 byte makes the whole text unencodable.
        if (k == kCp1252High.size())
            return std::nullopt;
        out += static_cast<char>(0x80 + k);
    }
    return out;
}

} // namespace

bool isValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = sequenceLength(text, i, false, nullptr);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

TDecodedText decodeText(const std::string& bytes) {
    // Order matters. The UTF-16 mark is checked first, and the UTF-8 mark before validity, so that
    // the mark is stripped instead of kept in the text. Empty input counts as valid UTF-8.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return {TTextEncoding::Utf16Le, decodeUtf16Le(bytes, 2)};
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        return {TTextEncoding::Utf8Bom, bytes.substr(3)};
    if (isValidUtf8(bytes))
        return {TTextEncoding::Utf8, bytes};
    return {TTextEncoding::Windows1252, decodeCp1252(bytes)};
}

std::optional<std::string> encodeText(const std::string& text, TTextEncoding encoding) {
    switch (encoding) {
    case TTextEncoding::Utf8:
        // Bytes that are not UTF-8 would make the next reading take the file for Windows-1252.
        if (!isValidUtf8(text))
            return std::nullopt;
        return text;
    case TTextEncoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text;
    case TTextEncoding::Utf16Le:
        return encodeUtf16Le(text);
    case TTextEncoding::Windows1252:
        return encodeCp1252(text);
    }
    // Reached only for a value outside the four enumerators.
    return std::nullopt;
}

std::size_t utf16Length(const std::string& text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = sequenceLength(text, i, true, nullptr);
        // A four-byte sequence needs a surrogate pair, which is two units. Any other sequence, and
        // each invalid byte, counts as one. Example: "a" followed by U+1F600 counts 3.
        units += len == 4 ? 2 : 1;
        i += len == 0 ? 1 : len;
    }
    return units;
}

std::string truncateUtf16(const std::string& text, std::size_t maxUnits) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = sequenceLength(text, i, true, nullptr);
        const std::size_t need = len == 4 ? 2 : 1;
        // Never splits a pair. With maxUnits 2, "a" followed by U+1F600 gives just "a"; maxUnits 0
        // gives empty text.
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
        if (sequenceLength(text, start, true, nullptr) == back) {
            text.erase(start);
            return;
        }
    }
    // No sequence ends at the last byte, so that byte is ASCII or a stray byte and goes alone.
    text.pop_back();
}

} // namespace quorandel
