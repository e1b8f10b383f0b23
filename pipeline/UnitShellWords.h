#pragma once

#include "platform/PathRules.h"

#include <string>
#include <vector>

namespace quorandel {

// Splits a command line into the words a started program receives, by the platform's rules (on Linux:
// POSIX shell quoting with no expansion at all). Throws std::runtime_error on an unmatched quote.
inline std::vector<std::string> splitShellWords(const std::string& line) {
    return platform::splitCommandLine(line);
}

// Quotes text as one word that splitShellWords gives back byte for byte.
inline std::string quoteShellWord(const std::string& text) {
    return platform::quoteCommandWord(text);
}

} // namespace quorandel
