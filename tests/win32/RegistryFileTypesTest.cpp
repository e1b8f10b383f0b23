// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/RegistryFileTypes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <windows.h>

namespace quorandel {
namespace {

// A file type of the test's own, registered for the test and removed afterwards. It is written into
// HKEY_CLASSES_ROOT itself (Wine shows no user classes there), which needs an administrator.
class RegistryFileTypesTest : public ::testing::Test {
protected:
    // Registers one class with three verbs: an expandable open command, a verb whose name has a
    // space, and a verb key with no command subkey. It also adds a key with no default value and
    // one whose default value is not a string.
    void SetUp() override {
        set(L".qdtest", L"Quorandel.TestType", REG_SZ);
        set(L"Quorandel.TestType\\shell\\open\\command", L"\"%SystemRoot%\\x.exe\" \"%1\"", REG_EXPAND_SZ);
        set(L"Quorandel.TestType\\shell\\Print Me\\command", L"printer.exe %1", REG_SZ);
        set(L"Quorandel.TestType\\shell\\nocommand", nullptr, REG_SZ);
        set(L".qdempty", nullptr, REG_SZ);
        set(L".qdnumber", nullptr, REG_SZ);
        // The default value of .qdnumber is rewritten as a REG_DWORD, which the test expects
        // classOf to refuse with an exception.
        HKEY key = nullptr;
        RegOpenKeyExW(HKEY_CLASSES_ROOT, L".qdnumber", 0, KEY_SET_VALUE, &key);
        const DWORD number = 7;
        RegSetValueExW(key, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        RegCloseKey(key);
    }
    // RegDeleteTreeW takes each key with all its subkeys, so the whole shell tree under the class
    // goes with it.
    void TearDown() override {
        for (const wchar_t* key : {L".qdtest", L"Quorandel.TestType", L".qdempty", L".qdnumber"})
            RegDeleteTreeW(HKEY_CLASSES_ROOT, key);
    }
    // Creates the key, or opens it if it exists, and writes its unnamed default value; a null
    // value leaves the key with no default value at all.
    static void set(const wchar_t* path, const wchar_t* value, DWORD type) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            GTEST_SKIP() << "no administrator: the test cannot register its file type";
        // The size counts the terminating null, so "printer.exe %1" (14 characters) is written as
        // 30 bytes.
        if (value != nullptr)
            RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(value),
                           static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    // Constructed with the fixture, before SetUp writes the keys.
    platform_win32::RegistryFileTypes types;
};

TEST_F(RegistryFileTypesTest, ExtensionsClassesAndVerbsAsRegistered) {
    const auto extensions = types.extensions();
    EXPECT_NE(std::find(extensions.begin(), extensions.end(), ".qdtest"), extensions.end());
    EXPECT_TRUE(
        std::all_of(extensions.begin(), extensions.end(), [](const std::string& e) { return e[0] == '.'; }));
    EXPECT_EQ(types.classOf(".qdtest"), "Quorandel.TestType");
    // A key without a default value gives an empty class, while a key that does not exist gives no
    // value.
    EXPECT_EQ(types.classOf(".qdempty"), "");
    EXPECT_EQ(types.classOf(".qdmissing"), std::nullopt);
    EXPECT_THROW(types.classOf(".qdnumber"), std::runtime_error);

    auto verbs = types.verbs("Quorandel.TestType");
    // The listing order is not fixed, so the verbs are sorted by name; byte order puts "Print Me"
    // first because 'P' sorts before lowercase letters.
    std::sort(verbs.begin(), verbs.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(verbs.size(), 3u);
    EXPECT_EQ(verbs[0].name, "Print Me");
    EXPECT_EQ(verbs[0].command, "printer.exe %1");
    EXPECT_EQ(verbs[1].name, "nocommand");
    // The verb key has no command subkey, so its command is absent rather than empty.
    EXPECT_EQ(verbs[1].command, std::nullopt);
    EXPECT_EQ(verbs[2].name, "open");
    // An expandable string keeps its references unexpanded.
    EXPECT_EQ(verbs[2].command, "\"%SystemRoot%\\x.exe\" \"%1\"");
    // An unknown class yields an empty list rather than an error.
    EXPECT_TRUE(types.verbs("Quorandel.NoSuchType").empty());
}

} // namespace
} // namespace quorandel
