// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/InstanceMessage.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorandel {
namespace {

// UTF-16LE bytes of an ASCII text, without any NUL added.
std::string bytes(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

TEST(InstanceMessageTest, SecondStartSendsFourBytes) {
    EXPECT_EQ(encodeInstanceData(u"4"), std::string("\x34\x00\x00\x00", 4));
    EXPECT_EQ(byteLength(u"4"), 2u);
    EXPECT_EQ(byteLength(u"260"), 6u);
    EXPECT_EQ(encodeInstanceData(u"\u20ac"), std::string("\xac\x20\x00\x00", 4));
}

TEST(InstanceMessageTest, DecodesTextUpToTheFirstNulWithinTheData) {
    struct Case {
        std::string data;
        int expected;
    };
    const std::vector<Case> cases{
        {bytes("1") + bytes(std::string(1, '\0')), INST_POPUP},
        {bytes("2") + bytes(std::string(1, '\0')), INST_PARAM},
        {bytes("3") + bytes(std::string(1, '\0')), INST_CONFIG},
        {encodeInstanceData(u"4"), INST_DEFAULT},
        {encodeInstanceData(u"0"), INST_INIT},
        {encodeInstanceData(u"260"), INST_DEFAULT},  // lowest 8 bits
        {encodeInstanceData(u"255"), 255},           // no member, kept as it is
        {encodeInstanceData(u"-252"), INST_DEFAULT}, // two's complement
        {encodeInstanceData(u"+1"), INST_POPUP},
        {encodeInstanceData(u"$4"), INST_DEFAULT}, // "$" marks hexadecimal, as everywhere
        {encodeInstanceData(u"$104"), INST_DEFAULT},
        {encodeInstanceData(u"$ff"), 255},
        {encodeInstanceData(u"-$FC"), INST_DEFAULT},
        {encodeInstanceData(u"$"), INST_PARAM},
        {encodeInstanceData(u"0x4"), INST_PARAM}, // the definition files' "0x" is not this conversion
        {encodeInstanceData(u"abc"), INST_PARAM},
        {encodeInstanceData(u""), INST_PARAM},
        {encodeInstanceData(u" 4"), INST_PARAM},
        {encodeInstanceData(u"4x"), INST_PARAM},
        {encodeInstanceData(u"-"), INST_PARAM},
        {encodeInstanceData(u"\u0664"), INST_PARAM},        // a digit of another script
        {encodeInstanceData(u"2147483652"), INST_PARAM},    // beyond 32 bits
        {encodeInstanceData(u"-2147483644"), INST_DEFAULT}, // the lowest 32-bit value but 4
        {bytes("4"), INST_DEFAULT},                         // no NUL: the whole data
        {bytes("1") + bytes(std::string(1, '\0')) + bytes("4"), INST_POPUP},
        {bytes("4") + "\x31", INST_DEFAULT}, // odd size: the last byte is no character
        {"\x31", INST_PARAM},                // a single byte holds no character
        {"", INST_PARAM},                    // no data at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(decodeInstanceCommand(c.data)), c.expected)
            << "data of " << c.data.size() << " bytes";
}

TEST(InstanceMessageTest, ActsOnPopupAndDefaultOnly) {
    struct Case {
        InstanceCommand command;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases{
        {INST_POPUP, {"front", "show"}},
        {INST_DEFAULT, {"show", "front"}},
        {INST_INIT, {}},
        {INST_PARAM, {}},
        {INST_CONFIG, {}},
        {static_cast<InstanceCommand>(9), {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> done;
        actOnInstanceCommand(
            c.command, [&] { done.push_back("show"); }, [&] { done.push_back("front"); });
        EXPECT_EQ(done, c.expected) << static_cast<int>(c.command);
    }
}

} // namespace
} // namespace quorandel
