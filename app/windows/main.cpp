// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windows/HeadlessProgram.h"
#include "host/CheckMode.h"
#include "host/CommandLine.h"
#include "platform/win32/DataLocation.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Directory.h"
#include "platform/win32/Win32Shell.h"

#include <iostream>
#include <memory>
#include <shellapi.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// The check on Windows: the real listing, and the real shell with a dry-run launcher.
int runCheck(const std::optional<std::string>& file, std::ostream& out) {
    using namespace quorandel;
    platform_win32::Win32Directory directory;
    const auto recordingShell = [](std::function<void(const std::vector<std::string>&)> record) {
        auto shell = std::make_unique<platform_win32::Win32Shell>();
        shell->launcher().recordInsteadOfStarting(std::move(record));
        return std::unique_ptr<platform::Shell>(std::move(shell));
    };
    return runCheckMode(file, out, CheckModeServices{directory, recordingShell});
}

// Starting with the session is not built for Windows yet: said, not pretended.
std::string setAutostart(bool) {
    throw std::runtime_error("--autostart and --no-autostart are not available on Windows yet");
}

} // namespace

int main() {
    // The arguments as UTF-16, never through the ANSI code page; the program holds them as UTF-8.
    int count = 0;
    LPWSTR* wideArgs = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i)
        args.push_back(quorandel::platform_win32::narrow(wideArgs[i]));
    LocalFree(wideArgs);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // What the program prints is UTF-8; a console shows it as such.
    SetConsoleOutputCP(CP_UTF8);

    if (const auto exitCode = quorandel::handleCommandLine(
            count, argv.data(), std::cout, std::cerr,
            {quorandel::platform_win32::applyDataLocation, runCheck, setAutostart}))
        return *exitCode;
    return quorandel::runHeadlessProgram();
}
