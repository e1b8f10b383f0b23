#pragma once

#include "platform/UserMessages.h"

namespace quorandel::platform_linux {

// Headless notices: one line on standard error each; questions take their default answer.
class StderrUserMessages final : public platform::UserMessages {
public:
    // For the system journal a notice carries the priority of a failure ("<3>") instead of the
    // program's name.
    explicit StderrUserMessages(bool journal = false) : journal_(journal) {}

    void showMessage(const std::string& text) override;
    // "Watcher "<caption>": cannot run the command (<error>): <command line>".
    void showLaunchError(const std::string& watcher, const std::string& commandLine,
                         const std::string& errorText) override;
    bool confirm(const std::string& text, bool defaultAnswer) override;

private:
    void writeLine(const std::string& text, const char* journalPrefix) const;

    bool journal_;
};

} // namespace quorandel::platform_linux
