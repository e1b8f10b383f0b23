// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/ProcessObserver.h"
#include "platform/Result.h"

#include <functional>
#include <string>
#include <vector>

namespace quorandel::platform_win32 {

// Starts programs detached from the caller, each in a new process group and inheriting no handle. A
// thread-pool wait per process reports its end (with its exit code) and closes its handles, so the
// caller never waits.
class ProcessLauncher {
public:
    // application: the program file, found already (never searched for again, so never in the current
    // folder); commandLine: its whole command line, the program token first.
    platform::Result<void> start(const std::wstring& application, const std::wstring& commandLine);

    // A dry run: from now on start starts nothing and hands record the argument vector the program would
    // have split its command line into; the result is the same.
    void recordInsteadOfStarting(std::function<void(const std::vector<std::string>&)> record) {
        record_ = std::move(record);
    }

    // Tells observer (none: nobody) of every process started and ended from now on. Waits for a call in
    // progress, so the previous observer may go once this returns.
    static void setObserver(platform::ProcessObserver* observer);

private:
    std::function<void(const std::vector<std::string>&)> record_;
};

// The words a program's C runtime splits a command line into (CommandLineToArgvW).
std::vector<std::string> argumentsOf(const std::wstring& commandLine);

} // namespace quorandel::platform_win32
