// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/ProcessLauncher.h"

#include "platform/win32/WideText.h"
#include "platform/win32/Win32Error.h"

#include <mutex>
#include <shellapi.h>
#include <windows.h>

namespace quorandel::platform_win32 {
namespace {

// One observer for every launcher. observerMutex is held while it is called, which is how
// setObserver waits for a call in progress.
std::mutex observerMutex;
platform::ProcessObserver* observer = nullptr;

// One started process until its end is reported.
struct Running {
    HANDLE process = nullptr;
    HANDLE wait = nullptr;
    DWORD pid = 0;
    std::mutex registering; // held until wait is set, so the end cannot be handled before
};

// Runs once on a thread-pool thread when the process handle signals. Taking and dropping
// registering first waits until start has stored the wait handle that UnregisterWait below needs.
void CALLBACK processEnded(void* context, BOOLEAN) {
    auto* running = static_cast<Running*>(context);
    { const std::lock_guard registered(running->registering); }
    DWORD code = 0;
    // A failed query leaves the reported code at 0.
    GetExitCodeProcess(running->process, &code);
    {
        const std::lock_guard lock(observerMutex);
        if (observer != nullptr) {
            platform::ProcessEnd end;
            end.code = static_cast<int>(code);
            observer->processEnded(running->pid, end);
        }
    }
    // From inside its own callback a wait may only be unregistered without waiting.
    UnregisterWait(running->wait);
    CloseHandle(running->process);
    // running was allocated by start and is freed only here once its wait was registered.
    delete running;
}

} // namespace

// Empty when CommandLineToArgvW fails; the array it allocates is freed with LocalFree.
std::vector<std::string> argumentsOf(const std::wstring& commandLine) {
    std::vector<std::string> words;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(commandLine.c_str(), &count);
    if (argv == nullptr)
        return words;
    for (int i = 0; i < count; ++i)
        words.push_back(narrow(argv[i]));
    LocalFree(argv);
    return words;
}

platform::Result<void> ProcessLauncher::start(const std::wstring& application,
                                              const std::wstring& commandLine) {
    // Dry run: the program file must still exist, so a missing one fails as a real start would. No
    // process starts and no observer hears of it.
    if (record_) {
        if (GetFileAttributesW(application.c_str()) == INVALID_FILE_ATTRIBUTES)
            return win32Error();
        record_(argumentsOf(commandLine));
        return {};
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets a writable copy.
    std::wstring writable = commandLine;
    // Held from creation on, so processEnded cannot tell the observer of the end before
    // processStarted was told of the start.
    const std::lock_guard lock(observerMutex);
    if (!CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup,
                        &info))
        return win32Error();
    CloseHandle(info.hThread);
    if (observer != nullptr)
        observer->processStarted(info.dwProcessId);
    auto* running = new Running;
    running->process = info.hProcess;
    running->pid = info.dwProcessId;
    // Declared after the observerMutex guard, so on return it is released first; the callback then
    // proceeds as soon as observerMutex is free.
    std::unique_lock registering(running->registering);
    // With WT_EXECUTEONLYONCE the callback runs a single time and unregisters the wait itself.
    if (RegisterWaitForSingleObject(&running->wait, info.hProcess, processEnded, running, INFINITE,
                                    WT_EXECUTEONLYONCE))
        return {};
    // Its end cannot be seen: it is reported ended now, so a bound on running commands frees its slot.
    registering.unlock();
    // Reported with a default ProcessEnd, carrying no exit code from the process.
    if (observer != nullptr)
        observer->processEnded(info.dwProcessId, platform::ProcessEnd{});
    CloseHandle(info.hProcess);
    delete running;
    return {};
}

void ProcessLauncher::setObserver(platform::ProcessObserver* newObserver) {
    const std::lock_guard lock(observerMutex);
    observer = newObserver;
}

} // namespace quorandel::platform_win32
