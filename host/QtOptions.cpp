// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/QtOptions.h"

#include <array>
#include <string_view>

namespace quorandel {
namespace {

// QGuiApplication's, QApplication's and those of the X11 platform.
constexpr std::array<std::string_view, 15> kWithValue = {
    "-platform",    "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle",       "-session",       "-style",  "-stylesheet",
    "-display",     "-geometry",           "-name",          "-title",  "-visual"};
// Options that take no value; qtOption reports these as Flag, so the caller skips only this one
// word.
constexpr std::array<std::string_view, 6> kFlags = {"-reverse", "-widgetcount", "-testability",
                                                    "-nograb",  "-dograb",      "-sync"};
// Options that carry their value after "=" in the same word.
constexpr std::array<std::string_view, 3> kJoined = {"-style=", "-stylesheet=", "-qmljsdebugger="};

// A plain linear scan over the table.
template <std::size_t N> bool contains(const std::array<std::string_view, N>& names, std::string_view name) {
    for (const std::string_view candidate : names)
        if (candidate == name)
            return true;
    return false;
}

// Qt drops the second dash of "--option" before it looks.
std::string_view oneDash(std::string_view arg) {
    if (arg.size() > 2 && arg.substr(0, 2) == "--")
        arg.remove_prefix(1);
    return arg;
}

} // namespace

QtOption qtOption(const std::string& arg) {
    // "--platform" loses a dash and becomes "-platform", while "--" itself is left unchanged.
    const std::string_view name = oneDash(arg);
    if (contains(kWithValue, name))
        return QtOption::WithValue;
    if (contains(kFlags, name))
        return QtOption::Flag;
    // A joined prefix counts only when a value follows it: "-style=fusion" is a Flag, since its
    // value needs no next word, but a bare "-style=" is None.
    for (const std::string_view prefix : kJoined)
        if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix)
            return QtOption::Flag;
    return QtOption::None;
}

bool namesQtPlatform(int argc, char** argv) {
    // The last argument is never examined, so "-platform" with no value after it does not count.
    // "--" ends the search, since the words after it are not options.
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view name = oneDash(argv[i]);
        if (name == "--")
            return false;
        if (name == "-platform" || name == "-display")
            return true;
    }
    return false;
}

} // namespace quorandel
