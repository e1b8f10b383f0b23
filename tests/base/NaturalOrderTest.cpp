// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/NaturalOrder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorandel {
namespace {

TEST(NaturalOrderTest, SortsCaptionsAsPeopleRead) {
    // Digit runs compare by value ("2" before "10", and past 64-bit range too), and equal values
    // then fall back to case and leading zeros: "Photos-2", "photos-02", "photos-2". The non-ASCII
    // name is expected last.
    const std::vector<std::string> expected = {"",
                                               "2",
                                               "10",
                                               "Inbox",
                                               "photos",
                                               "photos-1",
                                               "Photos-2",
                                               "photos-02",
                                               "photos-2",
                                               "photos-9",
                                               "photos-10",
                                               "photos-10a",
                                               "photos-10b",
                                               "photos-99999999999999999999",
                                               "photos-100000000000000000000",
                                               "scans",
                                               "Scans 2",
                                               "\xC3\xA9t\xC3\xA9"};
    // Reversing and then rotating by 7 keeps the input from being sorted or merely reversed. This
    // needs at least 7 names; there are 18.
    std::vector<std::string> shuffled(expected.rbegin(), expected.rend());
    std::rotate(shuffled.begin(), shuffled.begin() + 7, shuffled.end());
    // std::sort needs a strict weak order, and the test below checks that on similar names.
    std::sort(shuffled.begin(), shuffled.end(),
              [](const std::string& a, const std::string& b) { return naturalLess(a, b); });
    EXPECT_EQ(shuffled, expected);
}

TEST(NaturalOrderTest, IsAStrictOrder) {
    const std::string names[] = {"a1", "A1", "a01", "a1b", "a", "b", "a10", "1", "01", "x-2", "x-02"};
    for (const auto& a : names) {
        EXPECT_FALSE(naturalLess(a, a)) << a;
        for (const auto& b : names) {
            if (a != b) {
                // Exactly one direction holds for each distinct pair, so no two of these names,
                // not even "a1", "A1" and "a01", compare as equal.
                EXPECT_NE(naturalLess(a, b), naturalLess(b, a)) << a << " / " << b;
            }
        }
    }
}

} // namespace
} // namespace quorandel
