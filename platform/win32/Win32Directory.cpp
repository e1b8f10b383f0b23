// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/Win32Directory.h"

#include "platform/PathRules.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Error.h"

namespace quorandel::platform_win32 {
namespace {

// Closes a handle from FindFirstFileExW with FindClose, which such handles need instead of
// CloseHandle; a failed search's INVALID_HANDLE_VALUE is left alone, and copying is deleted so
// only one owner ever closes it.
class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    ~FindHandle() {
        if (handle_ != INVALID_HANDLE_VALUE)
            FindClose(handle_);
    }
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// "\\?\C:\x" gives "C:\x" and "\\?\UNC\server\share" gives "\\server\share": the forms a user writes.
std::wstring withoutExtendedPrefix(std::wstring path) {
    // The UNC prefix is eight characters and substr(7) keeps its last backslash, so
    // \\?\UNC\server\share becomes \server\share, and one more backslash gives \\server\share.
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\" + path.substr(7);
    if (path.rfind(L"\\\\?\\", 0) == 0 && path.size() >= 6 && path[5] == L':')
        return path.substr(4);
    return path;
}

} // namespace

std::int64_t unixNanoseconds(const FILETIME& time) {
    constexpr std::int64_t kEpochDifference = 116444736000000000; // 1601 to 1970 in 100 ns
    // The two halves form the 64-bit tick count; one tick after the 1970 epoch, ticks is
    // 116444736000000001 and the result is 100.
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return (ticks - kEpochDifference) * 100;
}

platform::Result<std::vector<platform::DirectoryEntry>>
Win32Directory::list(const std::string& folder, const std::function<bool(std::string_view name)>& wanted,
                     bool withTimes, const std::function<bool(std::string_view name)>& timeWanted) {
    const std::wstring pattern = wide(platform::withTrailingSeparator(folder)) + L"*";
    WIN32_FIND_DATAW data;
    const FindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                           nullptr, FIND_FIRST_EX_LARGE_FETCH));
    std::vector<platform::DirectoryEntry> entries;
    // ERROR_FILE_NOT_FOUND alone cannot tell an empty root from a missing folder, so isDirectory
    // decides; other failures go through folderError, which reports a missing drive or share as
    // such.
    if (find.get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // An empty folder has no entry at all only at a drive's root.
        if (error == ERROR_FILE_NOT_FOUND && isDirectory(folder))
            return entries;
        return folderError(error, folder);
    }
    do {
        const std::wstring_view wideName(data.cFileName);
        // A continue inside do-while still evaluates the FindNextFileW condition, so skipped
        // entries advance the search.
        if (wideName == L"." || wideName == L"..")
            continue;
        std::string name = narrow(wideName);
        if (!wanted(name))
            continue;
        platform::DirectoryEntry entry;
        entry.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // An empty timeWanted reads every time, and an entry it rejects gets kTimeNotRead; without
        // withTimes, lastWriteNs keeps its default.
        if (withTimes)
            entry.lastWriteNs = !timeWanted || timeWanted(name) ? unixNanoseconds(data.ftLastWriteTime)
                                                                : platform::kTimeNotRead;
        entry.name = std::move(name);
        entries.push_back(std::move(entry));
    } while (FindNextFileW(find.get(), &data));
    // The loop ends on any FindNextFileW failure; only ERROR_NO_MORE_FILES is the normal end, and
    // any other error discards the entries gathered so far.
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES)
        return win32Error(error);
    return entries;
}

platform::Result<std::string> Win32Directory::finalPath(const std::string& path) {
    // Backup semantics let a folder be opened as well as a file; no access rights and full sharing
    // keep the open from blocking other users of the path.
    const UniqueHandle handle(CreateFileW(wide(path).c_str(), 0,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle)
        return win32Error();
    std::wstring buffer(MAX_PATH, L'\0');
    // The call returns the length when it fits, or the size it needs including the terminating
    // zero when it does not: a 300-unit path in the 260-unit buffer returns 301, the buffer grows
    // to 302, and the second call returns 300.
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(
            handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            return win32Error();
        if (length < buffer.size()) {
            buffer.resize(length);
            return narrow(withoutExtendedPrefix(buffer));
        }
        buffer.resize(length + 1);
    }
}

platform::Result<std::optional<platform::DirectoryEntry>>
Win32Directory::entry(const std::string& folder, const std::string& name, bool withTime) {
    // A name that could be read as a pattern or a path is looked for the long way.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("*?<>\"\\/") != std::string::npos)
        return platform::Directory::entry(folder, name, withTime);
    // The name holds no wildcard or separator, so the search looks up that one entry, and the
    // large-fetch flag is left out since only one result is read.
    const std::wstring path = wide(platform::withTrailingSeparator(folder) + name);
    WIN32_FIND_DATAW data;
    const FindHandle find(
        FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0));
    if (find.get() == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND && isDirectory(folder))
            return std::optional<platform::DirectoryEntry>();
        return win32Error(error);
    }
    platform::DirectoryEntry found;
    found.name = narrow(data.cFileName);
    found.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (withTime)
        found.lastWriteNs = unixNanoseconds(data.ftLastWriteTime);
    return std::optional<platform::DirectoryEntry>(std::move(found));
}

bool Win32Directory::isDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace quorandel::platform_win32
