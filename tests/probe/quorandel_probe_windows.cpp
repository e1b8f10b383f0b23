// SPDX-License-Identifier: GPL-3.0-or-later
// Records what it was started with, as the Windows probe: the argument vector its command line splits into
// (CommandLineToArgvW, the rules a program's C runtime follows) as UTF-8. Appends one record per run to
// the file named by QUORANDEL_PROBE_OUT, in one write so that concurrent runs never interleave:
//   record <argc>\n  then per argument: <length>\n<bytes>\n
//   pid <pid> pgid 0 ppid 0\n  fds \n  end\n
// QUORANDEL_PROBE_SLEEP_MS makes it linger before it exits, like a slow command; QUORANDEL_PROBE_EXIT
// is the exit code it ends with.
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring variable(const wchar_t* name) {
    wchar_t buffer[32768];
    const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
    return length > 0 && length < 32768 ? std::wstring(buffer, length) : std::wstring();
}

} // namespace

int main() {
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::string record = "record " + std::to_string(argc) + "\n";
    for (int i = 0; i < argc; ++i) {
        const std::string arg = utf8(argv[i]);
        record += std::to_string(arg.size()) + "\n" + arg + "\n";
    }
    LocalFree(argv);
    record += "pid " + std::to_string(GetCurrentProcessId()) + " pgid 0 ppid 0\nfds \nend\n";
    const std::wstring out = variable(L"QUORANDEL_PROBE_OUT");
    if (!out.empty()) {
        // Several probes may append at once: retry while another holds the file.
        for (int attempt = 0; attempt < 200; ++attempt) {
            const HANDLE file = CreateFileW(out.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                DWORD written = 0;
                WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
                CloseHandle(file);
                break;
            }
            Sleep(10);
        }
    }
    if (const std::wstring sleepMs = variable(L"QUORANDEL_PROBE_SLEEP_MS"); !sleepMs.empty())
        Sleep(static_cast<DWORD>(std::stoul(sleepMs)));
    const std::wstring exitCode = variable(L"QUORANDEL_PROBE_EXIT");
    return exitCode.empty() ? 0 : std::stoi(exitCode);
}
