// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/NaturalOrder.h"

#include <algorithm>

namespace quorandel {
namespace {

// Only the ASCII digits '0' to '9' start a number run; other digit characters are compared as
// bytes.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char folded(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// -1, 0 or 1 as a sorts before, with or after b, disregarding case and leading zeros.
int compareNatural(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // Only when both sides stand at a digit are the whole runs read as numbers. A digit facing
        // a letter falls through to the byte comparison below, so "a1" against "ab" compares '1'
        // with 'b'.
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            // Any length of digits: the value is compared without converting it.
            std::string_view numberA = a.substr(i, endA - i);
            std::string_view numberB = b.substr(j, endB - j);
            // find_first_not_of gives npos for an all-zero run, and min clamps that to the run's
            // size. The run then becomes empty and equals any other zero run: "007" becomes "7",
            // and "000" becomes "".
            numberA.remove_prefix(std::min(numberA.find_first_not_of('0'), numberA.size()));
            numberB.remove_prefix(std::min(numberB.find_first_not_of('0'), numberB.size()));
            // Without leading zeros, the longer run is the larger number. For "10" against "2"
            // this returns 1 before any digit is looked at.
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size() ? -1 : 1;
            if (const int order = numberA.compare(numberB); order != 0)
                return order < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        // Bytes are compared as unsigned, so bytes above 0x7F sort after all ASCII.
        const auto ca = static_cast<unsigned char>(folded(a[i]));
        const auto cb = static_cast<unsigned char>(folded(b[j]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // One side ran out while all it had matched: the side with text left sorts after, so "photo"
    // comes before "photo-2".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

bool naturalLess(std::string_view a, std::string_view b) {
    if (const int order = compareNatural(a, b); order != 0)
        return order < 0;
    // Ties go to the bytes: "a01" against "a1" compares 0 above, then '0' < '1' puts "a01" first.
    return a < b;
}

} // namespace quorandel
