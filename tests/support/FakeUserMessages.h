#pragma once

#include "platform/UserMessages.h"

#include <functional>
#include <string>
#include <vector>

namespace quorandel::testing {

class FakeUserMessages final : public platform::UserMessages {
public:
    void showMessage(const std::string& text) override {
        shown.push_back(text);
        if (whileShown)
            whileShown();
    }
    bool confirm(const std::string& text, bool defaultAnswer) override {
        shown.push_back(text);
        return defaultAnswer;
    }

    std::vector<std::string> shown;
    // Runs while a message is "open", like the nested event loop of a modal box.
    std::function<void()> whileShown;
};

} // namespace quorandel::testing
