// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorandel {

// The options Qt documents for every program, which the program leaves to Qt. Qt reads each with one
// dash or two ("-platform" and "--platform").
enum class QtOption {
    None,      // not one of Qt's
    Flag,      // "-reverse", and "-style=fusion" with its value in the same word
    WithValue, // "-platform offscreen": the next word is its value
};
QtOption qtOption(const std::string& arg);

// True when the arguments name Qt's window system or display ("-platform", "-display"): whoever names
// one wants the windows, with or without DISPLAY set.
bool namesQtPlatform(int argc, char** argv);

} // namespace quorandel
