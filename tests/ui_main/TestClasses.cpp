// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestClasses.h"

namespace quorandel::testing {

// Each factory is defined in its own test's file and found by the linker.
std::unique_ptr<QObject> makeMainWindowTest();
std::unique_ptr<QObject> makeTrayTest();
std::unique_ptr<QObject> makeLogWindowTest();
std::unique_ptr<QObject> makeAboutBoxTest();
std::unique_ptr<QObject> makeUpdateCheckDialogTest();
std::unique_ptr<QObject> makeWindowedHostTest();
std::unique_ptr<QObject> makeFailureNotifierTest();
std::unique_ptr<QObject> makeMessageBoxesTest();
std::unique_ptr<QObject> makeAutostartToggleTest();
std::unique_ptr<QObject> makeStartupNotificationTest();
std::unique_ptr<QObject> makeTranslationTest();

// Each entry pairs a test class name with a factory that builds a new instance on every call, so a
// run starts from a fresh object. The names match the class names.
TestClassList uiMainTestClasses() {
    return {{"MainWindowTest", makeMainWindowTest},
            {"TrayTest", makeTrayTest},
            {"LogWindowTest", makeLogWindowTest},
            {"AboutBoxTest", makeAboutBoxTest},
            {"UpdateCheckDialogTest", makeUpdateCheckDialogTest},
            {"WindowedHostTest", makeWindowedHostTest},
            {"FailureNotifierTest", makeFailureNotifierTest},
            {"MessageBoxesTest", makeMessageBoxesTest},
            {"AutostartToggleTest", makeAutostartToggleTest},
            {"StartupNotificationTest", makeStartupNotificationTest},
            {"TranslationTest", makeTranslationTest}};
}

} // namespace quorandel::testing
