// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/ConsoleUserMessages.h"

#include <cstdio>

namespace quorandel::platform_win32 {
namespace {

void writeLine(const std::string& text) {
    // One line per notice: a message holding line breaks must not look like several entries.
    std::string line;
    for (char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    std::fprintf(stderr, "quorandel: %s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace

void ConsoleUserMessages::showMessage(const std::string& text) {
    writeLine(text);
}

void ConsoleUserMessages::showLaunchError(const std::string& watcher, const std::string& commandLine,
                                          const std::string& errorText) {
    writeLine("Watcher \"" + watcher + "\": cannot run the command (" + errorText + "): " + commandLine);
}

bool ConsoleUserMessages::confirm(const std::string& text, bool defaultAnswer) {
    writeLine(text + (defaultAnswer ? " [yes]" : " [no]"));
    return defaultAnswer;
}

} // namespace quorandel::platform_win32
