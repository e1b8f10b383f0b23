// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/FileTypesLookup.h"

#include <string>
#include <vector>

namespace quorandel {

// One ready-made command of the editor's examples menu: its caption, and the command it sets.
struct ExampleCommand {
    std::string caption;
    std::string command;
};

// The fixed examples, in menu order. Each works on a stock Linux desktop, and none lets a file name reach
// a shell as code: the name arrives as one argument.
const std::vector<ExampleCommand>& fixedExampleCommands();

// The file type whose verbs the menu offers for a mask: a leading "*" is dropped, and ".*", an empty mask
// and a bare "*" stand for all files ("*"). So "*.txt" and ".txt" give ".txt", "*.jp*g" gives ".jp*g".
std::string examplesFileType(const std::string& mask);

// The verbs registered for a mask's file type, with their command lines.
std::vector<VerbCommand> examplesVerbCommands(const FileTypesLookup& lookup, const std::string& mask);

// The verb command that runs verb on each file: "Explorer: (verb)".
std::string explorerVerbCommand(const std::string& verb);

// A registered command line made ready for the meta-variables: "%1", "%L" and "%D" (any letter case)
// become "%s".
std::string explorerCodeCommand(const std::string& commandLine);

} // namespace quorandel
