// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Text.h"

#include <gtest/gtest.h>
#include <string>

namespace quorandel {
namespace {

// Each case gives the length accepted in strict mode, the length when encoded surrogates are
// allowed (fourth argument true), and the code point; a length of 0 means the sequence is refused.
TEST(TextTest, Utf8SequencesAreWellFormedOrRejected) {
    struct Case {
        std::string bytes;
        std::size_t length;
        std::size_t lengthWithSurrogates;
        char32_t codePoint;
    };
    const Case cases[] = {
        {"a", 1, 1, U'a'},
        {"\xC3\xA9", 2, 2, U'\u00E9'},
        {"\xE2\x82\xAC", 3, 3, U'\u20AC'},
        {"\xF0\x9F\x98\x80", 4, 4, U'\U0001F600'},
        {"\xF4\x8F\xBF\xBF", 4, 4, U'\U0010FFFF'},
        {"\xED\xA0\x80", 0, 3, 0xD800}, // an unpaired surrogate: only from UTF-16 files
        {"\xC0\xAF", 0, 0, 0},          // over-long "/"
        {"\xE0\x80\xAF", 0, 0, 0},      // over-long, three bytes
        {"\xF4\x90\x80\x80", 0, 0, 0},  // above U+10FFFF
        {"\xE2\x82", 0, 0, 0},          // cut short
        {"\xC3(", 0, 0, 0},             // not a continuation byte
        {"\x80", 0, 0, 0},              // a stray continuation byte
        {"\xFF", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        char32_t cp = 0;
        EXPECT_EQ(utf8SequenceAt(c.bytes, 0, &cp), c.length);
        // The code point of a refused sequence is not checked, so only accepted cases compare it.
        if (c.length != 0) {
            EXPECT_EQ(cp, c.codePoint);
        }
        EXPECT_EQ(utf8SequenceAt(c.bytes, 0, &cp, true), c.lengthWithSurrogates);
        // Every case string is one sequence, so isValidUtf8 must hold exactly when the strict
        // length covers the whole string; the surrogate case is invalid here because its strict
        // length is 0.
        EXPECT_EQ(isValidUtf8(c.bytes), c.length == c.bytes.size());
    }
}

TEST(TextTest, EncodersRoundTripEveryPlane) {
    // The code points span one- to four-byte encodings, from NUL to the highest, U+10FFFF; each
    // must decode from offset 0 back to itself over all its bytes.
    for (const char32_t cp : {U'\0', U'z', U'\u00FF', U'\u0800', U'\uFFFD', U'\U00010000', U'\U0010FFFF'}) {
        std::string utf8;
        appendUtf8(utf8, cp);
        char32_t back = 0;
        EXPECT_EQ(utf8SequenceAt(utf8, 0, &back), utf8.size());
        EXPECT_EQ(back, cp);
    }
    std::string utf16;
    appendUtf16Le(utf16, U'\U0001F600');
    appendUtf16Le(utf16, U'\u20AC');
    // U+1F600 minus 0x10000 is 0xF600, whose top ten bits 0x3D give D83D and low ten bits 0x200
    // give DE00; each unit is written low byte first, then U+20AC as AC 20.
    EXPECT_EQ(utf16, std::string("\x3D\xD8\x00\xDE\xAC\x20", 6));
}

TEST(TextTest, CaseIsFoldedForAsciiOnly) {
    EXPECT_EQ(asciiLower(std::string_view("ÄBC.Qd.INI")), "Äbc.qd.ini");
    EXPECT_TRUE(equalsIgnoringAsciiCase("Open", "oPEN"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("\xC3\x84", "\xC3\xA4")); // Ä and ä stay apart
    EXPECT_FALSE(equalsIgnoringAsciiCase("open", "opens"));
    EXPECT_TRUE(startsWithIgnoringAsciiCase("CMD /c dir", "cmd"));
    EXPECT_FALSE(startsWithIgnoringAsciiCase("cm", "cmd"));
    EXPECT_TRUE(lessIgnoringAsciiCase("apple", "Banana"));
    EXPECT_FALSE(lessIgnoringAsciiCase("Apple", "apple"));
    // Byte 0xC3 sorts above every ASCII byte, so the bytes are compared as unsigned.
    EXPECT_TRUE(lessIgnoringAsciiCase("zebra", "\xC3\xA9")); // bytes above ASCII sort last
}

TEST(TextTest, SystemMessagesLoseTheirTrailingStopAndBlanks) {
    EXPECT_EQ(trimSystemMessage("Access is denied.\r\n"), "Access is denied");
    EXPECT_EQ(trimSystemMessage("No such file or directory"), "No such file or directory");
    EXPECT_EQ(trimSystemMessage(" . \t"), "");
}

} // namespace
} // namespace quorandel
