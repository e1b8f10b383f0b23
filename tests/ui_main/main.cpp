// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestClasses.h"

#include <QApplication>
#include <QTest>
#include <cstring>
#include <memory>

// Runs the test class named by the first argument (all of them without one); further arguments go to
// Qt Test.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const auto classes = quorandel::testing::uiMainTestClasses();
    const char* only = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
    std::vector<char*> args{argv[0]};
    for (int i = only ? 2 : 1; i < argc; ++i)
        args.push_back(argv[i]);
    int failures = 0;
    bool ran = false;
    for (const auto& [name, make] : classes) {
        if (only && std::strcmp(only, name) != 0)
            continue;
        ran = true;
        std::unique_ptr<QObject> test = make();
        failures += QTest::qExec(test.get(), static_cast<int>(args.size()), args.data());
    }
    return ran ? failures : 2;
}
