// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UserMessages.h"
#include "platform/linux/StderrWriter.h"

namespace quorandel::platform_linux {

// Headless notices: one line on standard error each; questions take their default answer.
class StderrUserMessages final : public platform::UserMessages {
public:
    // For the system journal a notice carries the priority of a failure ("<3>") instead of the
    // program's name.
    explicit StderrUserMessages(bool journal = false, StderrWriter& writer = StderrWriter::standardError())
        : journal_(journal), writer_(writer) {}
    explicit StderrUserMessages(StderrWriter& writer) : StderrUserMessages(false, writer) {}

    void showMessage(const std::string& text) override;
    // "Watcher "<caption>": cannot run the command (<error>): <command line>".
    void showLaunchError(const std::string& watcher, const std::string& commandLine,
                         const std::string& errorText) override;
    bool confirm(const std::string& text, bool defaultAnswer) override;

private:
    void writeLine(const std::string& text, const char* journalPrefix);

    bool journal_;
    StderrWriter& writer_;
};

} // namespace quorandel::platform_linux
