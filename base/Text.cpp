// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Text.h"

#include <algorithm>

namespace quorandel {

std::size_t utf8SequenceAt(std::string_view text, std::size_t pos, char32_t* codePoint,
                           bool allowSurrogates) {
    // Bytes are read as unsigned so that the range tests below hold where char is signed. pos must
    // be below text.size(), since the lead byte is read without a check.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        if (codePoint)
            *codePoint = lead;
        return 1;
    }
    std::size_t length;
    char32_t code;
    char32_t least;
    // A continuation byte 80..BF as lead, C0 and C1 (which could only begin over-long forms) and
    // F5 and above all reach the final else and give 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    // Each continuation byte must match 10xxxxxx and adds six bits. E2 82 AC gives 0x2, then 0x82,
    // then 0x20AC.
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(pos + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // least rejects over-long forms: E0 80 80 decodes to 0, which is below 0x800. F4 90 80 80
    // decodes to 0x110000, which is above the limit.
    if (code < least || code > 0x10FFFF)
        return 0;
    if (code >= 0xD800 && code <= 0xDFFF && !allowSurrogates)
        return 0;
    if (codePoint)
        *codePoint = code;
    return length;
}

bool isValidUtf8(std::string_view text) {
    // i moves by whole sequences. A length of 0 returns false at once, so the loop never stalls.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceAt(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// The value is encoded as given, without checks. A surrogate value therefore comes out as the
// three-byte ED form, which utf8SequenceAt accepts only with allowSurrogates.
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

namespace {
// The low byte comes first: little-endian order of one 16-bit unit.
void appendUnit(std::string& out, char32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>((unit >> 8) & 0xFF);
}
} // namespace

void appendUtf16Le(std::string& out, char32_t cp) {
    if (cp < 0x10000) {
        appendUnit(out, cp);
    } else {
        // U+1F600 becomes 0xF600 here. 0xF600 >> 10 is 0x3D, giving D83D, and 0xF600 & 0x3FF is
        // 0x200, giving DE00.
        cp -= 0x10000;
        appendUnit(out, 0xD800 + (cp >> 10));
        appendUnit(out, 0xDC00 + (cp & 0x3FF));
    }
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = asciiLower(c);
    return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// The size test runs first, so substr is only reached with a prefix that fits.
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool lessIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Bytes are compared as unsigned, so non-ASCII bytes sort after every ASCII letter.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(asciiLower(x)) < static_cast<unsigned char>(asciiLower(y));
    });
}

std::string trimSystemMessage(std::string message) {
    while (!message.empty()) {
        const auto c = static_cast<unsigned char>(message.back());
        // Trimming stops at the first byte from the end that is printable ASCII other than '.', or
        // any byte of 0x80 and above, so a UTF-8 tail is kept. "No such file.\r\n" becomes "No
        // such file".
        if (c > ' ' && c != '.' && c != 0x7F)
            break;
        message.pop_back();
    }
    return message;
}

} // namespace quorandel
