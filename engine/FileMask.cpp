// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileMask.h"

#include "base/Text.h"

#include <stdexcept>

namespace quorandel {
namespace {

// Bytes that are not valid UTF-8 map above the code-point range, so they only ever equal themselves.
constexpr char32_t kStrayByte = 0x110000;

// Turns the text into one char32_t per code point, reusing out. ASCII bytes are copied directly;
// any other lead byte goes through utf8SequenceAt, whose length 0 means no valid sequence starts
// there. Such a byte becomes kStrayByte plus its value (0xFF gives 0x110000 + 0xFF), and only that
// one byte is consumed, so decoding picks up again at the next byte.
void decode(std::string_view text, std::vector<char32_t>& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) { // names are mostly ASCII: no call for them
            out.push_back(lead);
            ++i;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = utf8SequenceAt(text, i, &code);
        if (length == 0) {
            out.push_back(kStrayByte + lead);
            ++i;
        } else {
            out.push_back(code);
            i += length;
        }
    }
}

[[noreturn]] void invalidMask(const std::string& mask, std::size_t position) {
    throw std::runtime_error("'" + mask + "' is an invalid mask at (" + std::to_string(position) + ")");
}

} // namespace

// A mask is blank when every byte is at most a space, which includes the empty mask, so "" and "
// " both raise. Bytes from 0x80 up count as non-blank and are allowed.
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

FileMask::FileMask(const std::string& mask) {
    // Only this exact string takes the shortcut; "*" and other masks are compiled into elements
    // below.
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
            Element set = element(Element::Kind::Set);
            ++i;
            // A '!' negates the set only directly after '['; anywhere later it is an ordinary
            // item.
            if (i < n && chars[i] == U'!') {
                set.negated = true;
                ++i;
            }
            for (;;) {
                // Positions are 1-based and count decoded characters, so an unclosed set reports
                // one past the last character.
                if (i >= n)
                    invalidMask(mask, n + 1);
                const char32_t item = chars[i];
                if (item == U']') {
                    if (set.ranges.empty())
                        invalidMask(mask, i + 1);
                    ++i;
                    break;
                }
                // A '-' is rejected as the first item, so "[-a]" raises at position 2.
                if (item == U'-' && set.ranges.empty())
                    invalidMask(mask, i + 1);
                // A range needs a third character that is not ']'. In "[a-]", 'a' and '-' become
                // single items and ']' closes the set.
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
            // The literal is stored folded by asciiLower, and matchesOne folds the name's
            // character the same way before comparing.
            elements_.push_back(element(Element::Kind::Literal, asciiLower(c)));
            ++i;
        }
    }
}

// AnyRun gives false here, because stars are handled only by the backtracking in matches.
bool FileMask::matchesOne(const Element& element, char32_t c) const {
    switch (element.kind) {
    case Element::Kind::Literal:
        return asciiLower(c) == element.literal;
    case Element::Kind::AnyOne:
        return true;
    case Element::Kind::Set: {
        bool inSet = false;
        for (const Range& range : element.ranges) {
            // The character is tried as given and as folded by asciiLower and asciiUpper, so a
            // range written in one case can accept the other.
            for (const char32_t probe : {c, asciiLower(c), asciiUpper(c)}) {
                if (probe >= range.first && probe <= range.last) {
                    inSet = true;
                    break;
                }
            }
            if (inSet)
                break;
        }
        // Negation flips the result after the search: [!a] on 'b' finds nothing and gives true.
        return inSet != element.negated;
    }
    case Element::Kind::AnyRun:
        break;
    }
    return false;
}

bool FileMask::matches(std::string_view name) const {
    if (all_)
        return true;
    // The buffer is kept per thread and reused by decode, so calls on different threads do not
    // share it.
    thread_local std::vector<char32_t> chars;
    decode(name, chars);
    // Greedy match that backtracks to the last star only: every other element takes exactly one character.
    std::size_t p = 0, s = 0;
    std::size_t starP = std::string::npos, starS = 0;
    const std::size_t pn = elements_.size(), sn = chars.size();
    // Trace of "a*b" against "axb": 'a' matches, the star is recorded at s=1, 'b' fails on 'x',
    // the star then takes 'x', and 'b' matches 'b'.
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
    // Trailing stars match nothing, so "abc*" matches "abc", and an empty name matches a mask made
    // only of stars.
    while (p < pn && elements_[p].kind == Element::Kind::AnyRun)
        ++p;
    return p == pn;
}

} // namespace quorandel
