// SPDX-License-Identifier: GPL-3.0-or-later
// Holds a file open without sharing it (share mode 0), as a writer that has not finished, until a second
// file appears or a time passes: hold_file <file> <release-file> <max-ms> [<grow-every-ms>]. Creates <file>
// when missing; with grow-every-ms it appends a byte that often, as a writer still at work.
// Prints "held" on standard output once the file is held, so the caller knows when to look.
#include <windows.h>
// shellapi.h needs windows.h first.
#include <cstdio>
#include <shellapi.h>
#include <string>

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc != 4 && argc != 5)
        return 2;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    const DWORD limit = static_cast<DWORD>(std::stoul(argv[3]));
    const DWORD growEvery = argc == 5 ? static_cast<DWORD>(std::stoul(argv[4])) : 0;
    for (DWORD waited = 0; waited < limit; waited += 20) {
        if (GetFileAttributesW(argv[2]) != INVALID_FILE_ATTRIBUTES)
            break;
        if (growEvery != 0 && waited % growEvery < 20) {
            DWORD written = 0;
            SetFilePointer(file, 0, nullptr, FILE_END);
            WriteFile(file, "x", 1, &written, nullptr);
        }
        Sleep(20);
    }
    CloseHandle(file);
    LocalFree(argv);
    return 0;
}
