#pragma once

#include "platform/Shell.h"

#include <string>

namespace quorandel {

// Runs a formatted command line: first the whole line through the shell, then (when the line has no
// ":" past its third character) the line split into program and parameters through the shell, and
// last as a new process. Returns 0 when something was started or the line is blank, otherwise the
// system error code of the failed process start (see systemErrorText).
int executeCommand(platform::Shell& shell, platform::OwnerWindow owner, const std::string& commandLine,
                   int showCommand = platform::kShowNormal);

// Invokes a shell verb (such as "open" or a verb of the file types view) on one file; the result keeps
// the shell's convention (greater than 32 is success).
long long executeVerb(platform::Shell& shell, platform::OwnerWindow owner, const std::string& verb,
                      const std::string& path);

// Splits at the end of the program: after a leading quoted program (its closing quote included), else
// at the first space (which stays in the program part) or right before the first double quote.
void splitCommandLine(const std::string& s, std::string& program, std::string& parameters);

// Starts the line split into words as a new process; 0 or the system error code.
int launchProcess(platform::Shell& shell, const std::string& commandLine);

// True for a "cmd" line whose first switch is "/c".
bool isConsoleCommand(const std::string& commandLine);

// The system's text for an error code, without trailing blanks and full stops.
std::string systemErrorText(int code);

} // namespace quorandel
