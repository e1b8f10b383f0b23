// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorandel::platform {

// Notices and questions for the user: a modal box with a display, one line on standard error without.
class UserMessages {
public:
    UserMessages() = default;
    UserMessages(const UserMessages&) = delete;
    UserMessages& operator=(const UserMessages&) = delete;
    virtual ~UserMessages() = default;

    virtual void showMessage(const std::string& text) = 0;
    // A command that could not be started. A box shows the system's text alone; a host that has no box
    // overrides this to say which watcher and which command line failed.
    virtual void showLaunchError(const std::string& /*watcher*/, const std::string& /*commandLine*/,
                                 const std::string& errorText) {
        showMessage(errorText);
    }
    // Headless hosts never block: they answer with defaultAnswer.
    virtual bool confirm(const std::string& text, bool defaultAnswer) = 0;
};

} // namespace quorandel::platform
