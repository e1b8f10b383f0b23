// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowedHost.h"

#include <QTest>
#include <cstdlib>
#include <memory>

namespace quorandel::testing {
namespace {

// Which host the program runs: windows only with a display and without --headless.
class WindowedHostTest : public QObject {
    Q_OBJECT

private slots:
    // Each row sets both display variables before the call; a null QByteArray() leaves a variable
    // unset, while QByteArray("") sets it to an empty value, and the "empty display" row expects
    // that to count as no display.
    void windowsNeedADisplayAndNoHeadlessOption_data() {
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<bool>("headlessOption");
        QTest::addColumn<bool>("windows");
        QTest::newRow("X display") << QByteArray(":0") << QByteArray() << false << true;
        QTest::newRow("Wayland display") << QByteArray() << QByteArray("wayland-0") << false << true;
        QTest::newRow("no display") << QByteArray() << QByteArray() << false << false;
        QTest::newRow("empty display") << QByteArray("") << QByteArray("") << false << false;
        QTest::newRow("--headless") << QByteArray(":0") << QByteArray("wayland-0") << true << false;
    }
    void windowsNeedADisplayAndNoHeadlessOption() {
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, wayland);
        QFETCH(bool, headlessOption);
        QFETCH(bool, windows);
        // The previous values are kept so that both variables can be put back before the
        // comparison; qgetenv gives a null array for an unset variable, so restoring it unsets it
        // again.
        const QByteArray oldDisplay = qgetenv("DISPLAY");
        const QByteArray oldWayland = qgetenv("WAYLAND_DISPLAY");
        const auto set = [](const char* name, const QByteArray& value) {
            // isNull, not isEmpty, tells "unset" from "set to empty", since QByteArray("") is
            // empty but not null.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        set("DISPLAY", display);
        set("WAYLAND_DISPLAY", wayland);
        // The arrays are writable because argv is char**; one argv serves both cases, with argc 1
        // leaving "--headless" past the count and argc 2 including it.
        char program[] = "quorandel";
        char option[] = "--headless";
        char* argv[] = {program, option, nullptr};
        const bool chosen = ui::wantsWindows(headlessOption ? 2 : 1, argv);
        set("DISPLAY", oldDisplay);
        set("WAYLAND_DISPLAY", oldWayland);
        // The variables are restored before this line because a failing QCOMPARE returns from the
        // function.
        QCOMPARE(chosen, windows);
    }
};

} // namespace

// Hands out a fresh object of the class, which sits in an anonymous namespace, as an owning
// QObject pointer.
std::unique_ptr<QObject> makeWindowedHostTest() {
    return std::make_unique<WindowedHostTest>();
}

} // namespace quorandel::testing

#include "WindowedHostTest.moc"
