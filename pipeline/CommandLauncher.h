// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Result.h"
#include "platform/Shell.h"

#include <string>
#include <system_error>
#include <vector>

namespace quorandel {

// Runs a command given as the words its template was filled into (commandWords), with one decision
// from the first word: Shell::open. No words (a blank command) start nothing and succeed.
platform::Result<void> executeCommand(platform::Shell& shell, platform::OwnerWindow owner,
                                      const std::vector<std::string>& words);

// Invokes a shell verb (such as "open" or a verb of the file types view) on one file.
platform::Result<void> executeVerb(platform::Shell& shell, platform::OwnerWindow owner,
                                   const std::string& verb, const std::string& path);

// The system's text for an error, without trailing blanks and full stops.
std::string systemErrorText(const std::error_code& error);

} // namespace quorandel
