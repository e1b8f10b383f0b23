// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/Win32ChangeNotification.h"

#include "platform/win32/NetworkFolder.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Error.h"

#include <algorithm>

namespace quorandel::platform_win32 {
namespace {

// Names, writes and sizes of the folder's files, not of its subfolders. Attributes count too: Wine
// reports a last-write time that is set as one (as Linux does), and a hand-over that finds no new time
// reports nothing.
constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                           FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_ATTRIBUTES;
constexpr std::size_t kBufferBytes = 64 * 1024; // the most a network folder takes

// A missing or unreadable path counts as no folder.
bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

// Both events are manual-reset. The buffer is held as DWORDs so that the records read into it are
// DWORD-aligned, as ReadDirectoryChangesW requires.
Win32ChangeNotification::Win32ChangeNotification(std::chrono::milliseconds pollInterval)
    : readDone_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      stopEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), buffer_(kBufferBytes / sizeof(DWORD)),
      pollInterval_(pollInterval) {}

Win32ChangeNotification::~Win32ChangeNotification() {
    disarm();
}

platform::Result<void> Win32ChangeNotification::arm(const std::string& folder) {
    // Any earlier folder is let go first, so calling arm again switches folders.
    disarm();
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder; the handle is overlapped so the
    // read can be waited on together with the stop event; full sharing leaves others free to
    // rename or delete in the folder.
    UniqueHandle directory(CreateFileW(
        wide(folder).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
    if (!directory)
        return win32Error();
    directory_ = std::move(directory);
    folder_ = folder;
    DWORD serial = 0;
    if (GetVolumeInformationByHandleW(directory_.get(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0))
        fileSystem_ = serial;
    // Polling is used only with a positive interval and only on a network folder.
    if (pollInterval_.count() > 0 && isNetworkFolder(folder)) {
        polled_ = true;
        nextPoll_ = std::chrono::steady_clock::now() + pollInterval_;
    }
    {
        const std::lock_guard lock(namesMutex_);
        changedNames_.clear();
        // The names are not known until the first takeChangedNames, so the first hand-over asks
        // for a full comparison.
        namesKnown_ = false;
    }
    // The error is taken before disarm, whose calls could overwrite the thread's last error.
    if (!issueRead()) {
        const auto error = win32Error();
        disarm();
        return error;
    }
    return {};
}

void Win32ChangeNotification::disarm() {
    // A pending read is cancelled and waited for before the handle closes, because the system
    // writes into buffer_ and overlapped_ until it completes.
    if (reading_) {
        CancelIoEx(directory_.get(), &overlapped_);
        DWORD ignored = 0;
        GetOverlappedResult(directory_.get(), &overlapped_, &ignored, TRUE);
        reading_ = false;
    }
    directory_.reset();
    fileSystem_ = 0;
    polled_ = false;
}

bool Win32ChangeNotification::issueRead() {
    // The event is manual-reset, so it is cleared by hand; a stale signal would wake the next wait
    // at once.
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = readDone_.get();
    ResetEvent(readDone_.get());
    if (!ReadDirectoryChangesW(directory_.get(), buffer_.data(), static_cast<DWORD>(kBufferBytes), FALSE,
                               kChanges, nullptr, &overlapped_, nullptr))
        return false;
    reading_ = true;
    return true;
}

Win32ChangeNotification::Read Win32ChangeNotification::collect() {
    DWORD bytes = 0;
    // Called only after readDone_ has signalled, so it does not wait (FALSE).
    const bool ok = GetOverlappedResult(directory_.get(), &overlapped_, &bytes, FALSE);
    const DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    reading_ = false;
    // ERROR_NOTIFY_ENUM_DIR means the buffer overflowed. Any other failure ends the watch only
    // when the folder is no longer there.
    if (!ok && error != ERROR_NOTIFY_ENUM_DIR) {
        // The folder went away (deleted, renamed, its share lost), or cannot be read any more.
        if (!isFolder(wide(folder_)))
            return Read::Gone;
    }
    const std::lock_guard lock(namesMutex_);
    // Zero bytes after a success also means the records did not fit.
    if (!ok || bytes == 0) {
        // Events were lost: only a look at every file tells what changed.
        namesKnown_ = false;
        changedNames_.clear();
        return Read::Changed;
    }
    const auto* base = reinterpret_cast<const unsigned char*>(buffer_.data());
    std::size_t offset = 0;
    for (;;) {
        const auto* record = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + offset);
        // FileNameLength is in bytes, and the name is relative to the folder and not
        // null-terminated.
        const std::wstring_view name(record->FileName, record->FileNameLength / sizeof(WCHAR));
        changedNames_.add(narrow(name));
        if (record->NextEntryOffset == 0)
            break;
        // NextEntryOffset counts from the current record; 0 marks the last one.
        offset += record->NextEntryOffset;
    }
    return Read::Changed;
}

std::optional<std::chrono::milliseconds> Win32ChangeNotification::pollInterval() const {
    return polled_ ? std::optional(pollInterval_) : std::nullopt;
}

platform::ChangeWait Win32ChangeNotification::wait(std::optional<std::chrono::milliseconds> timeout) {
    using Clock = std::chrono::steady_clock;
    const bool timed = timeout.has_value();
    // Without a timeout the deadline is the clock's maximum, so a due poll always comes first.
    const Clock::time_point deadline = timed ? Clock::now() + *timeout : Clock::time_point::max();
    // Until the deadline or the next poll, whichever comes first.
    const auto millisUntil = [](Clock::time_point end) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        // Rounded up so the wait never ends just before the deadline, for example 0.4 ms left
        // gives 1. It is clamped below INFINITE, which would mean no limit.
        return static_cast<DWORD>(std::clamp<long long>(left, 0, INFINITE - 1));
    };
    DWORD millis = timed ? millisUntil(deadline) : INFINITE;
    // A stop already requested wins before any wait.
    if (stopRequested_)
        return platform::ChangeWait::Stopped;
    // When unarmed, only a stop or the timeout can end the wait.
    if (!directory_) {
        return WaitForSingleObject(stopEvent_.get(), millis) == WAIT_OBJECT_0
                   ? platform::ChangeWait::Stopped
                   : platform::ChangeWait::TimedOut;
    }
    // Keeps one read pending before waiting; failing to issue it counts as the folder gone.
    if (!reading_ && !issueRead()) {
        disarm();
        return platform::ChangeWait::Gone;
    }
    const HANDLE handles[] = {stopEvent_.get(), readDone_.get()};
    DWORD woke = WAIT_TIMEOUT;
    for (;;) {
        const bool pollFirst = polled_ && nextPoll_ < deadline;
        millis = pollFirst ? millisUntil(nextPoll_) : timed ? millisUntil(deadline) : INFINITE;
        // The stop event comes first in handles, so when both are signalled, Stopped wins.
        woke = WaitForMultipleObjects(2, handles, FALSE, millis);
        if (woke != WAIT_TIMEOUT)
            break;
        if (pollFirst) {
            // Other machines' changes raise no event: compare every file, as after lost events.
            nextPoll_ = Clock::now() + pollInterval_;
            forgetChangedNames();
            return platform::ChangeWait::Changed;
        }
        // The clamp can end a very long wait before the deadline; the loop then waits again for
        // the rest.
        if (Clock::now() >= deadline)
            return platform::ChangeWait::TimedOut;
    }
    if (woke == WAIT_OBJECT_0)
        return platform::ChangeWait::Stopped;
    if (woke != WAIT_OBJECT_0 + 1) {
        // The wait itself failed: counts as a change, and the next arm starts afresh.
        forgetChangedNames();
        return platform::ChangeWait::Changed;
    }
    // Everything queued by now belongs to this wake: a burst gives one hand-over.
    for (;;) {
        if (collect() == Read::Gone) {
            disarm();
            return platform::ChangeWait::Gone;
        }
        if (!issueRead()) {
            disarm();
            // A failed reissue is Gone only when the folder is no longer there.
            return isFolder(wide(folder_)) ? platform::ChangeWait::Changed : platform::ChangeWait::Gone;
        }
        if (WaitForSingleObject(readDone_.get(), 0) != WAIT_OBJECT_0)
            return platform::ChangeWait::Changed;
    }
}

// Names are returned only when they are known; none tells the caller to compare every file. Either
// way the set is emptied and the names count as known from here on, until lost events, a poll or a
// failed wait forget them.
std::optional<std::vector<std::string>> Win32ChangeNotification::takeChangedNames() {
    const std::lock_guard lock(namesMutex_);
    std::optional<std::vector<std::string>> names;
    if (namesKnown_)
        names = changedNames_.take();
    changedNames_.clear();
    namesKnown_ = true;
    return names;
}

void Win32ChangeNotification::forgetChangedNames() {
    const std::lock_guard lock(namesMutex_);
    changedNames_.clear();
    namesKnown_ = false;
}

void Win32ChangeNotification::stop() {
    // The event is manual-reset and is never reset here, so every later wait also returns Stopped.
    stopRequested_ = true;
    SetEvent(stopEvent_.get());
}

} // namespace quorandel::platform_win32
