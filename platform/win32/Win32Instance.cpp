// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/Win32Instance.h"

#include "platform/win32/WideText.h"
#include "platform/win32/Win32Error.h"

#include <aclapi.h>
#include <cstring>
#include <memory>
#include <sddl.h>
#include <windows.h>

namespace quorandel::platform_win32 {
namespace {

using platform::InstanceError;
using platform::InstanceStep;

// An InstanceError with the failed step and its code, which stays empty when the step has no
// system error.
InstanceError failure(InstanceStep step, std::error_code code = {}) {
    return InstanceError{step, code, {}};
}

// Owns memory the system allocated with LocalAlloc (SID text, security descriptors) and frees it
// on every return path.
struct LocalMemory {
    void* memory = nullptr;
    ~LocalMemory() {
        if (memory != nullptr)
            LocalFree(memory);
    }
};

// This process's user, as a SID string ("S-1-5-21-…").
std::wstring currentUserSid() {
    // Every failure yields an empty string, which listen treats as an error; the first
    // GetTokenInformation call only learns the buffer size.
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const UniqueHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
    if (!GetTokenInformation(token, TokenUser, buffer.get(), size, &size))
        return {};
    LocalMemory text;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid,
                                reinterpret_cast<LPWSTR*>(&text.memory)))
        return {};
    return static_cast<const wchar_t*>(text.memory);
}

// Completes an overlapped read or write of exactly size bytes within timeout; false otherwise.
bool transfer(HANDLE pipe, bool reading, void* data, DWORD size, std::chrono::milliseconds timeout,
              HANDLE stop) {
    // A pipe call may move fewer bytes than asked, so the loop repeats until size reaches zero: a
    // 12-byte header arriving as 8 and then 4 bytes takes two rounds within one deadline.
    auto* bytes = static_cast<unsigned char*>(data);
    const UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (size > 0) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event.get();
        DWORD done = 0;
        const BOOL ok = reading ? ReadFile(pipe, bytes, size, &done, &overlapped)
                                : WriteFile(pipe, bytes, size, &done, &overlapped);
        if (!ok && GetLastError() != ERROR_IO_PENDING)
            return false;
        // The time left shrinks each round; a deadline already passed clamps to zero, so the wait
        // only checks whether the operation has finished.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const HANDLE handles[] = {event.get(), stop};
        const DWORD woke = WaitForMultipleObjects(stop ? 2 : 1, handles, FALSE,
                                                  static_cast<DWORD>(std::max<long long>(0, left.count())));
        // On timeout, stop or a failed wait, the operation is cancelled and then waited for, since
        // overlapped and the buffer must outlive it.
        if (woke != WAIT_OBJECT_0) {
            CancelIoEx(pipe, &overlapped);
            GetOverlappedResult(pipe, &overlapped, &done, TRUE);
            return false;
        }
        if (!GetOverlappedResult(pipe, &overlapped, &done, FALSE) || done == 0)
            return false;
        bytes += done;
        size -= done;
    }
    return true;
}

} // namespace

Win32Instance::Win32Instance(std::string name) : Win32Instance(std::move(name), Timeouts{}) {}

Win32Instance::Win32Instance(std::string name, Timeouts timeouts)
    : name_(std::move(name)), timeouts_(timeouts), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    // The pipe name joins name_, the user's SID and the session number, so other users and
    // sessions using the same name reach different pipes.
    pipeName_ = L"\\\\.\\pipe\\" + wide(name_) + L"-" + currentUserSid() + L"-" + std::to_wstring(session);
}

Win32Instance::~Win32Instance() {
    // Stop is signalled before the join so that serve's pending waits return and the thread ends;
    // receiver_ is joinable only after listen has started it.
    SetEvent(stop_.get());
    if (receiver_.joinable())
        receiver_.join();
}

platform::Result<void, InstanceError> Win32Instance::tryBecomeFirst() {
    UniqueHandle mutex(CreateMutexW(nullptr, TRUE, wide(name_).c_str()));
    // Read at once: CreateMutexW sets ERROR_ALREADY_EXISTS even when it returns a handle, and
    // later calls could overwrite the value.
    const DWORD error = GetLastError();
    if (!mutex)
        return failure(InstanceStep::Lock, win32Error(error));
    // The name is taken already; the local handle closes on return, so this object holds nothing.
    if (error == ERROR_ALREADY_EXISTS)
        return failure(InstanceStep::LockHeldElsewhere);
    mutex_ = std::move(mutex);
    return {};
}

platform::Result<void, InstanceError>
Win32Instance::listen(std::function<void(const platform::InstanceMessage&)> onMessage, std::uint8_t answer) {
    const std::wstring sid = currentUserSid();
    if (sid.empty())
        return failure(InstanceStep::CreateListener, win32Error());
    // Owned by this user (an administrator's objects are otherwise owned by the Administrators group,
    // which a sender would refuse), full access for this user alone.
    const std::wstring descriptor = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
    LocalMemory security;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
            descriptor.c_str(), SDDL_REVISION_1, reinterpret_cast<PSECURITY_DESCRIPTOR*>(&security.memory),
            nullptr))
        return failure(InstanceStep::Restrict, win32Error());
    SECURITY_ATTRIBUTES attributes{sizeof attributes, security.memory, FALSE};
    // FILE_FLAG_FIRST_PIPE_INSTANCE makes creation fail when a pipe of this name already exists,
    // so listen never joins a pipe created elsewhere. A single instance serves one client at a
    // time, and further senders get ERROR_PIPE_BUSY.
    const HANDLE pipe = CreateNamedPipeW(
        pipeName_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 4096, 4096, 0,
        &attributes);
    if (pipe == INVALID_HANDLE_VALUE)
        return failure(InstanceStep::CreateListener, win32Error());
    // The thread takes over the pipe handle; serve wraps it so that it closes when the thread
    // ends.
    receiver_ = std::thread(
        [this, pipe, answer, onMessage = std::move(onMessage)] { serve(pipe, onMessage, answer); });
    return {};
}

void Win32Instance::serve(HANDLE pipeHandle, std::function<void(const platform::InstanceMessage&)> onMessage,
                          std::uint8_t answer) {
    const UniqueHandle pipe(pipeHandle);
    const UniqueHandle connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    for (;;) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = connected.get();
        // The event is manual-reset and stays signalled from the previous connection, so it is
        // cleared before each new connect.
        ResetEvent(connected.get());
        if (!ConnectNamedPipe(pipe.get(), &overlapped)) {
            const DWORD error = GetLastError();
            if (error == ERROR_IO_PENDING) {
                const HANDLE handles[] = {stop_.get(), connected.get()};
                // Stop has index 0, so when both are signalled the stop wins; the pending connect
                // is cancelled and awaited before the pipe closes.
                if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
                    CancelIoEx(pipe.get(), &overlapped);
                    DWORD ignored = 0;
                    GetOverlappedResult(pipe.get(), &overlapped, &ignored, TRUE);
                    return;
                }
                DWORD ignored = 0;
                if (!GetOverlappedResult(pipe.get(), &overlapped, &ignored, FALSE)) {
                    DisconnectNamedPipe(pipe.get());
                    continue;
                }
            } else if (error != ERROR_PIPE_CONNECTED) {
                // ERROR_PIPE_CONNECTED, where a client connected before the call, falls through as
                // a connection; any other error is retried every 100 ms until stop is set.
                if (WaitForSingleObject(stop_.get(), 100) == WAIT_OBJECT_0)
                    return;
                continue;
            }
        }
        // The header holds eight bytes of dwData, then four of body size, each lowest byte first;
        // the loops read from the highest byte down, so size bytes 10 00 00 00 give 16.
        unsigned char header[12];
        if (transfer(pipe.get(), true, header, sizeof header, timeouts_.peer, stop_.get())) {
            platform::InstanceMessage message;
            std::uint32_t size = 0;
            for (int i = 7; i >= 0; --i)
                message.dwData = (message.dwData << 8) | header[i];
            for (int i = 11; i >= 8; --i)
                size = (size << 8) | header[i];
            message.data.resize(size);
            // A size over MaxInstanceData, or a body that does not arrive in time, drops the
            // message: onMessage is not called and no answer is written.
            if (size <= platform::MaxInstanceData &&
                (size == 0 ||
                 transfer(pipe.get(), true, message.data.data(), size, timeouts_.peer, stop_.get()))) {
                onMessage(message);
                // The reply is the fixed byte given to listen; FlushFileBuffers waits until the
                // client has read it, before the disconnect discards it.
                transfer(pipe.get(), false, &answer, 1, timeouts_.peer, stop_.get());
                FlushFileBuffers(pipe.get());
            }
        }
        // Disconnecting frees the single instance for the next sender, and stop is checked after
        // every client.
        DisconnectNamedPipe(pipe.get());
        if (WaitForSingleObject(stop_.get(), 0) == WAIT_OBJECT_0)
            return;
    }
}

platform::Result<void, InstanceError> Win32Instance::send(const platform::InstanceMessage& message,
                                                          std::uint8_t* answer) {
    if (message.data.size() > platform::MaxInstanceData)
        return failure(InstanceStep::MessageTooLarge);
    // One deadline covers connecting, writing and waiting for the answer.
    const auto deadline = std::chrono::steady_clock::now() + timeouts_.reply;
    UniqueHandle pipe;
    for (;;) {
        // SECURITY_IDENTIFICATION lets the receiver identify this process but not impersonate it.
        pipe.reset(CreateFileW(pipeName_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                               nullptr));
        if (pipe)
            break;
        const DWORD error = GetLastError();
        // Busy with another start, or still setting up: wait a little, within the deadline.
        if ((error != ERROR_PIPE_BUSY && error != ERROR_FILE_NOT_FOUND) ||
            std::chrono::steady_clock::now() >= deadline)
            return failure(InstanceStep::Connect, win32Error(error));
        Sleep(50);
    }
    // The pipe must be this user's: anyone may create a pipe of any name before the instance does.
    PSID owner = nullptr;
    LocalMemory descriptor;
    if (GetSecurityInfo(pipe.get(), SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr,
                        reinterpret_cast<PSECURITY_DESCRIPTOR*>(&descriptor.memory)) == ERROR_SUCCESS) {
        LocalMemory ownerText;
        if (!ConvertSidToStringSidW(owner, reinterpret_cast<LPWSTR*>(&ownerText.memory)) ||
            currentUserSid() != static_cast<const wchar_t*>(ownerText.memory))
            return failure(InstanceStep::OtherUser);
    }
    // Same layout that serve reads: a dwData of 0x0102 goes out as 02 01 followed by six zero
    // bytes.
    std::string bytes(12, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>((message.dwData >> (8 * i)) & 0xFF);
    const auto size = static_cast<std::uint32_t>(message.data.size());
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    bytes += message.data;
    // Evaluated again for each transfer, so the answer gets only what the write left of the
    // deadline.
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                     std::chrono::steady_clock::now());
    };
    if (!transfer(pipe.get(), false, bytes.data(), static_cast<DWORD>(bytes.size()), left(), nullptr))
        return failure(InstanceStep::Send, win32Error());
    std::uint8_t received = 0;
    if (!transfer(pipe.get(), true, &received, 1, left(), nullptr))
        return failure(InstanceStep::NoAnswer, win32Error());
    if (answer != nullptr)
        *answer = received;
    return {};
}

} // namespace quorandel::platform_win32
