// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/win32/Win32Programs.h"

#include "platform/PathRules.h"
#include "platform/win32/WideText.h"

#include <windows.h>

namespace quorandel::testing {
namespace {

std::string besideThisProgram(const std::string& name) {
    wchar_t buffer[MAX_PATH];
    // A null module handle gives the path of the running test executable; the returned length
    // excludes the terminating zero.
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    const std::string self = platform_win32::narrow(std::wstring_view(buffer, length));
    // Keeps everything up to and including the last separator, so "C:\t\tests.exe" with
    // "quorandel_probe.exe" gives "C:\t\quorandel_probe.exe".
    return self.substr(0, platform::lastPathSeparator(self) + 1) + name;
}

} // namespace

std::string probeProgram() {
    return besideThisProgram("quorandel_probe.exe");
}

std::string holdFileProgram() {
    return besideThisProgram("quorandel_hold_file.exe");
}

} // namespace quorandel::testing
