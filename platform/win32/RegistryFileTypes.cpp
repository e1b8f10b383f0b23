// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/RegistryFileTypes.h"

#include "platform/win32/WideText.h"

#include <stdexcept>
#include <windows.h>

namespace quorandel::platform_win32 {
namespace {

// Owns one key opened for reading under parent; a failed open leaves it empty, which tests false.
class RegistryKey {
public:
    RegistryKey(HKEY parent, const std::wstring& path) {
        if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS)
            key_ = nullptr;
    }
    ~RegistryKey() {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    explicit operator bool() const { return key_ != nullptr; }
    HKEY get() const { return key_; }

    // Enumerates by index until a status other than success or too-long. A name longer than 255
    // characters gives ERROR_MORE_DATA and is skipped, since the buffer is fixed at 256 characters
    // with the null.
    std::vector<std::wstring> subkeys() const {
        std::vector<std::wstring> names;
        wchar_t name[256];
        for (DWORD index = 0;; ++index) {
            DWORD length = 256;
            const LONG status = RegEnumKeyExW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (status == ERROR_MORE_DATA)
                continue;
            if (status != ERROR_SUCCESS)
                break;
            names.emplace_back(name, length);
        }
        return names;
    }

    // The default value: none when missing; raises when it is not text.
    std::optional<std::string> defaultValue(const std::string& where) const {
        DWORD type = 0;
        DWORD bytes = 0;
        if (RegQueryValueExW(key_, nullptr, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            throw std::runtime_error("Invalid data type for '" + where + "'");
        // The stored size may lack the terminating null or be odd, so one spare character is
        // added. For example "abc" stored with its null is 8 bytes: 5 characters are allocated, 4
        // come back, and the trailing null is dropped, leaving "abc".
        std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        if (RegQueryValueExW(key_, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) !=
            ERROR_SUCCESS)
            return std::nullopt;
        value.resize(bytes / sizeof(wchar_t));
        while (!value.empty() && value.back() == L'\0')
            value.pop_back();
        return narrow(value);
    }

private:
    HKEY key_ = nullptr;
};

} // namespace

// Every subkey of HKEY_CLASSES_ROOT whose name starts with a dot, converted to UTF-8, in the
// registry's enumeration order.
std::vector<std::string> RegistryFileTypes::extensions() {
    std::vector<std::string> found;
    for (const std::wstring& name : RegistryKey(HKEY_CLASSES_ROOT, L"").subkeys())
        if (!name.empty() && name.front() == L'.')
            found.push_back(narrow(name));
    return found;
}

std::optional<std::string> RegistryFileTypes::classOf(const std::string& key) {
    const RegistryKey registryKey(HKEY_CLASSES_ROOT, wide(key));
    if (!registryKey)
        return std::nullopt;
    // A missing key gives none, and a key without a default value gives an empty string. This lets
    // the caller tell an unknown key from one that names no class.
    return registryKey.defaultValue(key).value_or("");
}

std::vector<platform::FileTypeVerb> RegistryFileTypes::verbs(const std::string& className) {
    std::vector<platform::FileTypeVerb> found;
    // An empty class name reads the shell key at the root of HKEY_CLASSES_ROOT.
    const std::wstring shell = className.empty() ? L"shell" : wide(className) + L"\\shell";
    const RegistryKey shellKey(HKEY_CLASSES_ROOT, shell);
    if (!shellKey)
        return found;
    for (const std::wstring& verb : shellKey.subkeys()) {
        platform::FileTypeVerb entry{narrow(verb), std::nullopt};
        // Opened relative to the shell key. A verb without a command subkey keeps no command; a
        // command key without a default value gives an empty one.
        const RegistryKey command(shellKey.get(), verb + L"\\command");
        if (command)
            entry.command = command.defaultValue(narrow(shell + L"\\" + verb + L"\\command")).value_or("");
        found.push_back(std::move(entry));
    }
    return found;
}

} // namespace quorandel::platform_win32
