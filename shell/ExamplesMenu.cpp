// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/ExamplesMenu.h"

#include "base/Text.h"

namespace quorandel {
namespace {

// Replaces every two-character code ("%1", "%l") by "%s", matching its letter without regard to case.
std::string replaceCode(const std::string& text, char code) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && asciiLower(text[i + 1]) == asciiLower(code)) {
            result += "%s";
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

} // namespace

const std::vector<ExampleCommand>& fixedExampleCommands() {
    // Read-only rather than hidden: renaming a file to a dot-file would report it to the watcher again.
    static const std::vector<ExampleCommand> examples{
        {"Make Read-only", "chmod a-w -- \"%s\""},
        {"Open with Text Editor",
         "sh -c 'exec gtk-launch \"$(xdg-mime query default text/plain)\" \"$1\"' sh \"%s\""},
        {"Run File", "\"%s\""},
        {"Echo at command line",
         "x-terminal-emulator -e sh -c 'echo \"$1\"; exec \"${SHELL:-sh}\"' sh \"%s\""},
    };
    return examples;
}

std::string examplesFileType(const std::string& mask) {
    std::string type = mask;
    if (!type.empty() && type.front() == '*')
        type.erase(0, 1);
    if (type.empty() || type == ".*")
        return "*";
    return type;
}

std::vector<VerbCommand> examplesVerbCommands(const FileTypesLookup& lookup, const std::string& mask) {
    return lookup.verbCommands(examplesFileType(mask));
}

std::string explorerVerbCommand(const std::string& verb) {
    return "Explorer: (" + verb + ")";
}

std::string explorerCodeCommand(const std::string& commandLine) {
    return replaceCode(replaceCode(replaceCode(commandLine, '1'), 'L'), 'D');
}

} // namespace quorandel
