// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UserMessages.h"

namespace quorandel::platform_win32 {

// Notices of the program without windows: one line on standard error each (UTF-8); questions take their
// default answer.
class ConsoleUserMessages final : public platform::UserMessages {
public:
    void showMessage(const std::string& text) override;
    // "Watcher "<caption>": cannot run the command (<error>): <command line>".
    void showLaunchError(const std::string& watcher, const std::string& commandLine,
                         const std::string& errorText) override;
    bool confirm(const std::string& text, bool defaultAnswer) override;
};

} // namespace quorandel::platform_win32
