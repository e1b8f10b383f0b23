// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/CommandLauncher.h"

namespace quorandel {

platform::Result<void> executeCommand(platform::Shell& shell, platform::OwnerWindow owner,
                                      const std::vector<std::string>& words) {
    // An empty word list is a blank command: nothing is opened and success is returned.
    if (words.empty())
        return {};
    return shell.open(owner, {}, words, platform::kShowNormal);
}

platform::Result<void> executeVerb(platform::Shell& shell, platform::OwnerWindow owner,
                                   const std::string& verb, const std::string& path) {
    return shell.open(owner, verb, {path}, platform::kShowNormal);
}

std::string systemErrorText(const std::error_code& error) {
    std::string text = error.message();
    // Trailing bytes up to 32 and full stops are dropped; "Access is denied.\r\n" becomes "Access
    // is denied".
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 32 || text.back() == '.'))
        text.pop_back();
    return text;
}

} // namespace quorandel
