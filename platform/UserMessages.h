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
    // Headless hosts never block: they answer with defaultAnswer.
    virtual bool confirm(const std::string& text, bool defaultAnswer) = 0;
};

} // namespace quorandel::platform
