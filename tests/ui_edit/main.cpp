// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/DesktopFixture.h"
#include "tests/support/TempDir.h"
#include "tests/ui_edit/CommandTestDialogTest.h"
#include "tests/ui_edit/FileTypesDialogTest.h"
#include "tests/ui_edit/UiFixtures.h"
#include "tests/ui_edit/WatcherEditorTest.h"

#include <QApplication>
#include <QTest>
#include <cstring>
#include <vector>

// The window suites. A first argument "editor", "test_dialog" or "file_types" runs that suite alone;
// the rest goes to Qt Test.
int main(int argc, char** argv) {
    // Declared before app, so it is destroyed only after every suite and the QApplication are
    // gone.
    quorandel::testing::TempDir desktop;
    quorandel::testing::installDesktopFixture(desktop.str(), quorandel::testing::fixtureProbe());

    std::vector<char*> args(argv, argv + argc);
    std::string only;
    // A first argument without a leading '-' picks the suite and is taken out: "ui_edit editor
    // -v2" sets only to "editor" and hands Qt "ui_edit -v2".
    if (args.size() > 1 && args[1][0] != '-') {
        only = args[1];
        args.erase(args.begin() + 1);
    }
    // QApplication keeps a reference to its argc, so qtArgc must be a variable that lives as long
    // as app does.
    int qtArgc = static_cast<int>(args.size());
    QApplication app(qtArgc, args.data());
    app.setApplicationDisplayName("Quorandel");

    int failures = 0;
    const auto run = [&](const std::string& name, QObject&& suite) {
        if (only.empty() || only == name)
            failures += QTest::qExec(&suite, qtArgc, args.data());
    };
    run("file_types", quorandel::ui::FileTypesDialogTest());
    run("test_dialog", quorandel::ui::CommandTestDialogTest());
    run("editor", quorandel::ui::WatcherEditorTest());
    // The results of each qExec run are summed, and any nonzero total becomes exit status 1.
    return failures == 0 ? 0 : 1;
}
