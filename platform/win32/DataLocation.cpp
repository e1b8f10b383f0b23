// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/DataLocation.h"

#include "config/AtomicFile.h"
#include "config/DataFolder.h"
#include "platform/PathRules.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32FileSync.h"

#include <stdexcept>
#include <windows.h>

namespace quorandel::platform_win32 {
namespace {

// A path that cannot be read (missing or refused) counts as neither a file nor a folder.
bool isFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// GetModuleFileNameW returns the buffer's size when it truncates, so a full buffer is retried at
// double the size: 260, 520, 1040 and so on. A failure gives an empty path.
std::string moduleFile() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return narrow(std::wstring_view(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string environment(const wchar_t* name) {
    // Called first without a buffer, the API gives the size with the terminating null; the second
    // call gives the length without it, which the resize keeps. An unset variable gives an empty
    // string.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return narrow(value);
}

} // namespace

DataLocation resolveDataLocation(const std::string& executable, const std::string& appData) {
    const auto slash = platform::lastPathSeparator(executable);
    if (!platform::pathRoot(executable).empty() && slash != std::string::npos && isFile(executable + ".ini"))
        return {executable.substr(0, slash + 1), executable + ".ini"};
    if (platform::pathRoot(appData).empty())
        throw std::runtime_error("Unable to find a folder for the settings: APPDATA is not set");
    const std::string folder = platform::withTrailingSeparator(appData) + "Quorandel";
    // The last isFolder covers a folder made by another process between the check and the create:
    // CreateDirectoryW then fails, yet the folder is there.
    if (!isFolder(folder) && !CreateDirectoryW(wide(folder).c_str(), nullptr) && !isFolder(folder))
        throw std::runtime_error("Unable to create the folder " + folder);
    const std::string dataFolder = platform::withTrailingSeparator(folder);
    return {dataFolder, dataFolder + "quorandel.ini"};
}

DataLocation resolveDataLocation() {
    return resolveDataLocation(moduleFile(), environment(L"APPDATA"));
}

void applyDataLocation() {
    const DataLocation location = resolveDataLocation();
    setDataFolderPath(location.dataFolder);
    setSettingsFilePath(location.settingsFile);
    setFileSync(&systemFileSync());
}

} // namespace quorandel::platform_win32
