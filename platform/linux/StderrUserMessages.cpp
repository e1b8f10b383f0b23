// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/StderrUserMessages.h"

namespace quorandel::platform_linux {

void StderrUserMessages::writeLine(const std::string& text, const char* journalPrefix) {
    // One line per notice: a message holding line breaks must not look like several entries.
    std::string line = journal_ ? journalPrefix : "quorandel: ";
    for (char c : text)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    writer_.writeLine(line);
}

// Every notice reports something that failed: a command, a setting, a write, the hand-over.
void StderrUserMessages::showMessage(const std::string& text) {
    writeLine(text, "<3>");
}

void StderrUserMessages::showLaunchError(const std::string& watcher, const std::string& commandLine,
                                         const std::string& errorText) {
    // Without a box there is no context around the error: the line says it all. The command line comes
    // last, since it may hold anything.
    writeLine("Watcher \"" + watcher + "\": cannot run the command (" + errorText + "): " + commandLine,
              "<3>");
}

bool StderrUserMessages::confirm(const std::string& text, bool defaultAnswer) {
    writeLine(text + (defaultAnswer ? " [yes]" : " [no]"), "<6>");
    return defaultAnswer;
}

} // namespace quorandel::platform_linux
