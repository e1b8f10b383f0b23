// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Shell.h"
#include "platform/linux/GioFileTypes.h"
#include "platform/linux/Spawner.h"

#include <functional>

namespace quorandel::platform_linux {

// The desktop shell on Linux: URLs go to their scheme handler, executable files and programs on PATH
// start with the command's other words as their arguments, documents open with the application of their
// type (or of a named verb of the file types view) through GIO's launcher; programs start through the
// Spawner. A name without "/" is always a program from PATH, never a file of the current folder.
class GioShell final : public platform::Shell {
public:
    // bringToFront is what the program does to raise its window; none does nothing.
    explicit GioShell(std::function<void(platform::OwnerWindow)> bringToFront = {});

    platform::Result<void> open(platform::OwnerWindow owner, const std::string& verb,
                                const std::vector<std::string>& words, int showCommand) override;
    // A program name without "/" is looked up in the absolute folders of PATH only.
    platform::Result<void> startProcess(const std::vector<std::string>& argv) override;
    platform::ArgumentLimits argumentLimits() override;
    void bringToFront(platform::OwnerWindow owner) override;

    Spawner& spawner() { return spawner_; }
    // A dry run: programs are recorded instead of started (see Spawner), and applications are found but
    // not opened; they record nothing, as the desktop opens them and not a program of ours.
    void recordInsteadOfStarting(std::function<void(const std::vector<std::string>&)> record);

private:
    std::function<void(platform::OwnerWindow)> bringToFront_;
    GioFileTypes fileTypes_;
    Spawner spawner_;
};

} // namespace quorandel::platform_linux
