// SPDX-License-Identifier: GPL-3.0-or-later
// The mask parser: the input's first line is a mask, the rest a file name.
#include "engine/FileMask.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string mask = input.substr(0, newline);
    const std::string name = newline == std::string::npos ? std::string() : input.substr(newline + 1);
    try {
        quorandel::checkMaskCharacters(mask);
    } catch (const std::exception&) {
    }
    try {
        const quorandel::FileMask matcher(mask);
        matcher.matches(name);
        // A mask without wildcards or sets matches its own text.
        if (mask.find_first_of("*?[") == std::string::npos && !matcher.matches(mask))
            std::abort();
    } catch (const std::exception&) {
    }
    return 0;
}
