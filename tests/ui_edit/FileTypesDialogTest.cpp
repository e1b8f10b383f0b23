// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ui_edit/FileTypesDialogTest.h"

#include "platform/linux/GioFileTypes.h"
#include "tests/ui_edit/UiFixtures.h"
#include "ui/FileTypesDialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace quorandel::ui {
namespace {

// Every item's text in display order, for comparing the whole list.
QStringList lines(QListWidget* list) {
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    return all;
}

// The text of the first selected item, or an empty QString when nothing is selected, which the
// rows below write as "".
QString selected(QListWidget* list) {
    const auto items = list->selectedItems();
    return items.isEmpty() ? QString() : items.front()->text();
}

// Uses the desktop's real file types through GioFileTypes, so the expected lists hold only if the
// machine registers exactly qdoc, qnote and qtest. The widgets are found by the object names
// findEdit and typeList.
struct Browser {
    platform_linux::GioFileTypes types;
    FileTypesDialog form{types};
    QLineEdit* findEdit = form.findChild<QLineEdit*>("findEdit");
    QListWidget* typeList = form.findChild<QListWidget*>("typeList");
};

} // namespace

void FileTypesDialogTest::listsTheDesktopExtensionsWithoutDots() {
    Browser b;
    QCOMPARE(b.form.windowTitle(), QString("Desktop File Types"));
    // Shown twice over the same dialog, to check that a second showing does not repeat the list.
    for (int showing = 0; showing < 2; ++showing) {
        QStringList seen;
        testing::whenModal(&b.form, [&] {
            seen = lines(b.typeList);
            QVERIFY(b.typeList->selectedItems().isEmpty());
            // The focus arrives with the activation, which a loaded machine delivers late.
            QVERIFY(QTest::qWaitForWindowActive(&b.form));
            QCOMPARE(QApplication::focusWidget(), b.findEdit);
            b.form.reject();
        });
        // getType shows the dialog and answers once the reject has closed it; a reject gives an
        // empty string.
        QCOMPARE(b.form.getType(), std::string());
        // Each showing lists every extension once.
        QCOMPARE(seen, QStringList({"qdoc", "qnote", "qtest"}));
    }
}

void FileTypesDialogTest::searchSelectsWithoutClosing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("selection");
    // A match at the start of a name wins over one inside it: "q" starts all three and selects the
    // first, qdoc, while "est" occurs only inside qtest. Case is ignored, so "QT" finds qtest.
    QTest::newRow("beginning") << "qn"
                               << "qnote";
    QTest::newRow("case ignored") << "QT"
                                  << "qtest";
    QTest::newRow("anywhere") << "est"
                              << "qtest";
    QTest::newRow("beginning before anywhere") << "q"
                                               << "qdoc";
    QTest::newRow("none") << "zip"
                          << "";
}

void FileTypesDialogTest::searchSelectsWithoutClosing() {
    QFETCH(QString, typed);
    QFETCH(QString, selection);
    Browser b;
    testing::whenModal(&b.form, [&] {
        QTest::keyClicks(b.findEdit, typed);
        QCOMPARE(selected(b.typeList), selection);
        // Typing only moves the selection; the dialog stays open.
        QVERIFY(b.form.isVisible());
        b.form.reject();
    });
    // The answer is ignored; the call only runs the dialog so that the checks above take place.
    b.form.getType();
}

// Enter, a click or a double click choose; the arrow keys move; Esc and the close box choose nothing,
// whatever is selected.
void FileTypesDialogTest::choosing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
    // Answers carry the leading dot that the list leaves out.
    QTest::newRow("enter after typing") << "type-enter"
                                        << ".qnote";
    QTest::newRow("arrows then enter") << "arrows-enter"
                                       << ".qtest";
    QTest::newRow("click") << "click"
                           << ".qtest";
    QTest::newRow("double click") << "double-click"
                                  << ".qdoc";
    QTest::newRow("esc") << "esc"
                         << "";
    QTest::newRow("close box") << "close"
                               << "";
    QTest::newRow("enter with nothing selected") << "enter-none"
                                                 << "";
}

void FileTypesDialogTest::choosing() {
    QFETCH(QString, how);
    QFETCH(QString, answer);
    Browser b;
    testing::whenModal(&b.form, [&] {
        // visualItemRect is in viewport coordinates, so every click below goes to the viewport.
        const auto rectOf = [&](int row) { return b.typeList->visualItemRect(b.typeList->item(row)); };
        if (how == "type-enter") {
            // "no" occurs only inside qnote, which the search selects, and Enter takes it.
            QTest::keyClicks(b.findEdit, "no");
            QTest::keyClick(b.findEdit, Qt::Key_Return);
        } else if (how == "arrows-enter") {
            // From the find box, Down selects qdoc, then qnote, then qtest, and Up returns to
            // qnote; Down in the list itself then reaches qtest, which Enter chooses.
            QTest::keyClick(b.findEdit, Qt::Key_Down); // the first line
            QTest::keyClick(b.findEdit, Qt::Key_Down);
            QTest::keyClick(b.findEdit, Qt::Key_Down);
            QTest::keyClick(b.findEdit, Qt::Key_Up);
            QVERIFY(b.form.isVisible());
            QCOMPARE(selected(b.typeList), QString("qnote"));
            QTest::keyClick(b.typeList, Qt::Key_Down);
            QVERIFY(b.form.isVisible());
            QTest::keyClick(b.typeList, Qt::Key_Return);
        } else if (how == "click") {
            // Row 2 is qtest, and one click chooses it.
            QTest::mouseClick(b.typeList->viewport(), Qt::LeftButton, {}, rectOf(2).center());
        } else if (how == "double-click") {
            // The press of a double click, without the release that makes it a click first.
            QTest::mousePress(b.typeList->viewport(), Qt::LeftButton, {}, rectOf(0).center());
            // Row 0 is qdoc, so the double click answers .qdoc.
            QTest::mouseDClick(b.typeList->viewport(), Qt::LeftButton, {}, rectOf(0).center());
        } else if (how == "esc") {
            QTest::keyClicks(b.findEdit, "qt");
            // "qt" selects qtest, yet Esc answers nothing.
            QTest::keyClick(b.findEdit, Qt::Key_Escape);
        } else if (how == "close") {
            QTest::keyClicks(b.findEdit, "qt");
            b.form.close();
        } else if (how == "enter-none") {
            QTest::keyClicks(b.findEdit, "zip");
            // zip matches no type, so Enter has nothing to choose and leaves the dialog open.
            QTest::keyClick(b.findEdit, Qt::Key_Return);
            QVERIFY(b.form.isVisible());
            b.form.close();
        }
    });
    QCOMPARE(QString::fromStdString(b.form.getType()), answer);
}

} // namespace quorandel::ui
