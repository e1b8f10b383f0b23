/*
 * Parses a file-name mask into elements and matches names against it, with ASCII letters compared
 * without case. Masks and names are decoded from UTF-8 into code points, so ? and sets take one
 * character, not one byte. checkMaskCharacters rejects blank masks and characters not allowed in
 * file names. The constructor turns exactly "*.*" into match-all, and otherwise builds literals,
 * ?, star runs and [..] sets, which matches then walks with a single backtrack point.
 */
#include "engine/UnitFileMask.h"

#include <stdexcept>

namespace quorandel {
namespace {

// Bytes that are not valid UTF-8 map above the code-point range, so they only ever equal themselves.
constexpr char32_t kStrayByte = 0x110000;

// Example: "é" as 0xC3 0xA9 gives length 2 and code 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is
// at least the minimum 0x80 and so valid.
void decode(std::string_view text, std::vector<char32_t>& out) {
    out.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, minimum = 0x10000;
        }
        bool valid = length != 0 && i + length <= size;
        for (std::size_t k = 1; valid && k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // Rejects overlong forms, values past U+10FFFF and surrogates. For example, 0xC0 0x80
        // decodes to 0, below the minimum 0x80.
        valid = valid && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (valid) {
            out.push_back(code);
            i += length;
        } else {
            // Only the lead byte is consumed, so its following bytes are judged on their own. In
            // 0xC0 0x80, each byte becomes a separate stray value.
            out.push_back(kStrayByte + lead);
            ++i;
        }
    }
}

// Only ASCII letters fold; every other code point is left as it is.
char32_t lower(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}
char32_t upper(char32_t c) {
    return c >= U'a' && c <= U'z' ? c - (U'a' - U'A') : c;
}

[[noreturn]] void invalidMask(const std::string& mask, std::size_t position) {
    throw std::runtime_error("'" + mask + "' is an invalid mask at (" + std::to_string(position) + ")");
}

} // namespace

// blank stays true when every byte is a space or below, and also for an empty mask.
void checkMaskCharacters(const std::string& mask) {
    bool blank = true;
    for (const char raw : mask) {
        const auto c = static_cast<unsigned char>(raw);
        if (c > ' ')
            blank = false;
        if (c < 32 || c == '"' || c == '/' || c == ':' || c == '<' || c == '>' || c == '\\' || c == '|')
            throw std::runtime_error("Invalid characters in search pattern");
    }
    if (blank)
        throw std::runtime_error("Invalid characters in search pattern");
}

TFileMask::TFileMask(const std::string& mask) {
    // Only this exact text means match-all, so it also matches names without a dot.
    if (mask == "*.*") {
        all_ = true;
        return;
    }
    std::vector<char32_t> chars;
    decode(mask, chars);
    const std::size_t n = chars.size();
    for (std::size_t i = 0; i < n;) {
        const char32_t c = chars[i];
        if (c == U'*') {
            // A run of stars is one star.
            if (elements_.empty() || elements_.back().kind != Element::Kind::AnyRun)
                elements_.push_back(element(Element::Kind::AnyRun));
            ++i;
        } else if (c == U'?') {
            elements_.push_back(element(Element::Kind::AnyOne));
            ++i;
        } else if (c == U'[') {
            // In "[!a-c]", the "!" negates and a-c is one range. A "-" first in the set is
            // rejected, and a "-" just before "]" is a literal: "[a-]" holds a and -.
            Element set = element(Element::Kind::Set);
            ++i;
            if (i < n && chars[i] == U'!') {
                set.negated = true;
                ++i;
            }
            for (;;) {
                // Positions in the message count code points from 1. An unclosed set reports one
                // past the end.
                if (i >= n)
                    invalidMask(mask, n + 1);
                const char32_t item = chars[i];
                if (item == U']') {
                    if (set.ranges.empty())
                        invalidMask(mask, i + 1);
                    ++i;
                    break;
                }
                if (item == U'-' && set.ranges.empty())
                    invalidMask(mask, i + 1);
                if (i + 2 < n && chars[i + 1] == U'-' && chars[i + 2] != U']') {
                    set.ranges.push_back({item, chars[i + 2]});
                    i += 3;
                } else {
                    set.ranges.push_back({item, item});
                    ++i;
                }
            }
            elements_.push_back(std::move(set));
        } else {
            // Literals are stored in lower case, and matchesOne lowers the name's character before
            // comparing.
            elements_.push_back(element(Element::Kind::Literal, lower(c)));
            ++i;
        }
    }
}

bool TFileMask::matchesOne(const Element& element, char32_t c) const {
    switch (element.kind) {
    case Element::Kind::Literal:
        return lower(c) == element.literal;
    case Element::Kind::AnyOne:
        return true;
    case Element::Kind::Set: {
        bool inSet = false;
        for (const Range& range : element.ranges) {
            // Testing c, lower(c) and upper(c) lets "[A-C]" match "b", and "[a-c]" match "B".
            for (const char32_t probe : {c, lower(c), upper(c)}) {
                if (probe >= range.first && probe <= range.last) {
                    inSet = true;
                    break;
                }
            }
            if (inSet)
                break;
        }
        return inSet != element.negated;
    }
    case Element::Kind::AnyRun:
        break;
    }
    return false;
}

bool TFileMask::matches(std::string_view name) const {
    if (all_)
        return true;
    // thread_local keeps one buffer per thread, reused between calls.
    thread_local std::vector<char32_t> chars;
    decode(name, chars);
    // Greedy match that backtracks to the last star only: every other element takes exactly one character.
    std::size_t p = 0, s = 0;
    std::size_t starP = std::string::npos, starS = 0;
    const std::size_t pn = elements_.size(), sn = chars.size();
    // Example: "a*b" on "acb". The a matches; the star records p 1 and s 1; b fails against c, so
    // the match retries with p 2 at s 2; b matches b, and p reaches the end.
    while (s < sn) {
        if (p < pn && elements_[p].kind == Element::Kind::AnyRun) {
            starP = p++;
            starS = s;
        } else if (p < pn && matchesOne(elements_[p], chars[s])) {
            ++p;
            ++s;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "a*" matches "a".
    while (p < pn && elements_[p].kind == Element::Kind::AnyRun)
        ++p;
    return p == pn;
}

} // namespace quorandel
