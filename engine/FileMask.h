// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorandel {

// Raises "Invalid characters in search pattern" for a mask that is blank or holds a character that may
// not stand in a file name (other than the wildcards).
void checkMaskCharacters(const std::string& mask);

// One file-name pattern: "*.*" matches every name; otherwise * ? [set] [!set] with ranges, letters a-z
// without regard to case, ";" and "," ordinary characters. A name's characters are its UTF-8 code points;
// a byte that is not valid UTF-8 counts as one character of its own.
class FileMask {
public:
    // Raises "'<mask>' is an invalid mask at (<position>)" for an empty, unclosed or malformed set.
    explicit FileMask(const std::string& mask);

    bool matches(std::string_view name) const;

private:
    struct Range {
        char32_t first;
        char32_t last;
    };
    struct Element {
        enum class Kind { Literal, AnyOne, AnyRun, Set } kind = Kind::Literal;
        char32_t literal = 0;
        bool negated = false;
        std::vector<Range> ranges;
    };
    static Element element(Element::Kind kind, char32_t literal = 0) {
        Element made;
        made.kind = kind;
        made.literal = literal;
        return made;
    }
    bool matchesOne(const Element& element, char32_t c) const;

    bool all_ = false;
    std::vector<Element> elements_;
};

} // namespace quorandel
