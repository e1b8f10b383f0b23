#include "TestClasses.h"

namespace quorandel::testing {

std::unique_ptr<QObject> makeMainWindowTest();
std::unique_ptr<QObject> makeTrayTest();
std::unique_ptr<QObject> makeDebugWindowTest();
std::unique_ptr<QObject> makeAboutTest();
std::unique_ptr<QObject> makeUpdateCheckTest();
std::unique_ptr<QObject> makeHostTest();
std::unique_ptr<QObject> makeAutostartToggleTest();

TestClassList uiMainTestClasses() {
    return {{"MainWindowTest", makeMainWindowTest},          {"TrayTest", makeTrayTest},
            {"DebugWindowTest", makeDebugWindowTest},        {"AboutTest", makeAboutTest},
            {"UpdateCheckTest", makeUpdateCheckTest},        {"HostTest", makeHostTest},
            {"AutostartToggleTest", makeAutostartToggleTest}};
}

} // namespace quorandel::testing
