// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FileMask.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorandel {
namespace {

// One row of the match table: a mask, a name, and whether the mask should match that name.
struct MatchCase {
    const char* mask;
    const char* name;
    bool matches;
};

// The rows show that "*.*" matches names without a dot, that only a-z match without regard to
// case, and that ';' and ',' match as themselves rather than split a mask in two. They also show
// that '?' takes exactly one character, where a two-byte UTF-8 sequence or a stray byte each
// counts as one.
TEST(FileMask, MatchesNamesAsTheGrammarSays) {
    const MatchCase cases[] = {
        {"*.*", "README", true},
        {"*.*", "a.txt", true},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.txt.bak", false},
        {"*.jp*g", "photo.JPEG", true},
        {"*.jp*g", "photo.jpg", true},
        {"*.jp*g", "photo.png", false},
        {"*.txt;*.doc", "a.txt", false},
        {"*.txt;*.doc", "a.txt;b.doc", true},
        {"*.txt,*.doc", "x.txt,y.doc", true},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"?.txt", ".txt", false},
        {"?.txt", "\xc3\xa9.txt", true},           // one character of two bytes
        {"?.txt", "\xff.txt", true},               // a stray byte is one character
        {"\xc3\xa9*", "\xc3\x89t\xc3\xa9", false}, // only a-z fold
        {"[a-c]*", "Banana", true},
        {"[a-c]*", "dog", false},
        {"[!a-c]*", "dog", true},
        {"[!a-c]*", "apple", false},
        {"[xyz]", "Y", true},
        {"[a-]", "-", true},
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"**x", "x", true},
    };
    for (const MatchCase& c : cases) {
        // The streamed mask and name tell which row failed.
        EXPECT_EQ(FileMask(c.mask).matches(c.name), c.matches) << c.mask << " on " << c.name;
    }
}

// Positions count from one and are given in characters. "[]x" points at ']' (2) because an empty
// set is refused. "a[bc" points one past its four characters (5) because the set never closes.
TEST(FileMask, MalformedSetsNameTheMaskAndPosition) {
    const std::pair<const char*, const char*> cases[] = {
        {"a[bc", "'a[bc' is an invalid mask at (5)"},
        {"[]x", "'[]x' is an invalid mask at (2)"},
        {"[!]", "'[!]' is an invalid mask at (3)"},
        {"*[-a]", "'*[-a]' is an invalid mask at (3)"},
        {"\xc3\xa9[", "'\xc3\xa9[' is an invalid mask at (3)"}, // counted in characters, not bytes
    };
    for (const auto& [mask, message] : cases) {
        try {
            // The braces make this a temporary built only to see whether the constructor throws.
            FileMask{mask};
            ADD_FAILURE() << mask << " was accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

// Every refused mask, including empty and blank ones, gets the same message.
TEST(FileMask, CharactersThatCannotStandInANameAreRefused) {
    const std::vector<std::string> masks = {"a|b", "a\"b", "a/b",  "a:b", "<a",
                                            "a>",  "a\\b", "a\tb", "",    "   "};
    for (const std::string& mask : masks) {
        try {
            checkMaskCharacters(mask);
            ADD_FAILURE() << "'" << mask << "' was accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Invalid characters in search pattern");
        }
    }
    // Wildcards, sets, and ';' pass this check.
    EXPECT_NO_THROW(checkMaskCharacters("*.jp*g;[!x]?"));
}

} // namespace
} // namespace quorandel
