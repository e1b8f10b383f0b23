// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Shell.h"
#include "platform/win32/ProcessLauncher.h"

#include <functional>
#include <optional>

namespace quorandel::platform_win32 {

// The Windows shell: programs (.exe, .com, .bat, .cmd) start through CreateProcessW with the command
// line as written, batch files through cmd.exe with every argument quoted for it; documents, URLs and
// verbs go through ShellExecuteExW. A program name without a path is looked up in the absolute folders of
// PATH only, never in the current folder.
class Win32Shell final : public platform::Shell {
public:
    explicit Win32Shell(std::function<void(platform::OwnerWindow)> bringToFront = {});

    platform::Result<void> open(platform::OwnerWindow owner, const std::string& verb,
                                const std::vector<std::string>& words, int showCommand) override;
    platform::Result<void> startProcess(const std::vector<std::string>& argv) override;
    platform::ArgumentLimits argumentLimits() override;
    void bringToFront(platform::OwnerWindow owner) override;

    ProcessLauncher& launcher() { return launcher_; }

private:
    platform::Result<void> startProgram(const std::string& program, const std::vector<std::string>& arguments,
                                        const std::string* verbatimParameters);

    std::function<void(platform::OwnerWindow)> bringToFront_;
    ProcessLauncher launcher_;
};

// The program a bare name stands for: the name, and each extension of PATHEXT when it has none, in each
// absolute folder of path; none when no such file exists.
std::optional<std::string> programOnPath(const std::string& name, const std::string& path,
                                         const std::string& pathext);

// The command line cmd.exe runs a batch file with: the file and each argument quoted, delayed expansion
// and AutoRun off. None when an argument holds what cmd.exe would read itself even inside quotes (a "%",
// a double quote, a line break): such a name cannot reach the batch file unchanged.
std::optional<std::string> batchCommandLine(const std::string& batchFile,
                                            const std::vector<std::string>& arguments);

} // namespace quorandel::platform_win32
