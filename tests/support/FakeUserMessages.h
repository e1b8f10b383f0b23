// SPDX-License-Identifier: GPL-3.0-or-later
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
    void showLaunchError(const std::string& watcher, const std::string& commandLine,
                         const std::string& errorText) override {
        launchErrors.push_back(watcher + " | " + commandLine);
        showMessage(errorText);
    }
    bool confirm(const std::string& text, bool defaultAnswer) override {
        shown.push_back(text);
        return defaultAnswer;
    }

    std::vector<std::string> shown;
    std::vector<std::string> launchErrors; // "watcher | command line", besides the text in shown
    // Runs while a message is "open", like the nested event loop of a modal box.
    std::function<void()> whileShown;
};

} // namespace quorandel::testing
