// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Startup.h"
#include "host/CheckMode.h"
#include "host/CommandLine.h"
#include "platform/linux/DataLocation.h"
#include "platform/linux/GioShell.h"
#include "platform/linux/PosixDirectory.h"
#include "platform/linux/ProgramAutostart.h"
#include "platform/linux/ProgramSignals.h"
#include "ui/WindowedHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

// The check on Linux: the real listing, and the real shell with a dry-run spawner.
int runCheck(const std::optional<std::string>& file, std::ostream& out) {
    using namespace quorandel;
    platform_linux::PosixDirectory directory;
    const auto recordingShell = [](std::function<void(const std::vector<std::string>&)> record) {
        auto shell = std::make_unique<platform_linux::GioShell>();
        shell->recordInsteadOfStarting(std::move(record));
        return std::unique_ptr<platform::Shell>(std::move(shell));
    };
    return runCheckMode(file, out, CheckModeServices{directory, recordingShell});
}

} // namespace

int main(int argc, char** argv) {
    // --check, --autostart, --help and --version end here, before any watcher, thread or instance lock.
    if (const auto exitCode =
            quorandel::handleCommandLine(argc, argv, std::cout, std::cerr,
                                         {quorandel::platform_linux::applyDataLocation, runCheck,
                                          quorandel::platform_linux::setProgramAutostart}))
        return *exitCode;
    // Before any thread exists, so that every thread inherits the blocked signals.
    quorandel::platform_linux::ProgramSignals programSignals;
    if (quorandel::ui::wantsWindows(argc, argv)) {
        QApplication app(argc, argv);
        quorandel::ui::WindowedHost host;
        return quorandel::runProgram(programSignals, &host);
    }
    // Without windows there is no launch feedback of ours to end, and the commands and documents started
    // later must not carry the id of the launch that started the program.
    ::unsetenv("DESKTOP_STARTUP_ID");
    QCoreApplication app(argc, argv);
    return quorandel::runProgram(programSignals);
}
