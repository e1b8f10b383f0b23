/*
 * Checks the file type browser dialog against the desktop's real registered types. Each test
 * builds a Browser, has whenModal act on the dialog while it is up, then calls getType, which
 * shows it and returns the chosen extension with its leading dot, or an empty string. The expected
 * lists assume the machine registers exactly qdoc, qnote and qtest. The find box and the list are
 * looked up by the object names txtFind and lbTypes, and findChild gives null when no child has
 * that name.
 */
#include "tests/ui_edit/FileTypesTest.h"

#include "platform/linux/GioFileTypes.h"
#include "tests/ui_edit/UiFixtures.h"
#include "ui/FileTypesDialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace quorandel::ui {
namespace {

// Every item's text in display order.
QStringList lines(QListWidget* list) {
    QStringList all;
    for (int i = 0; i < list->count(); ++i)
        all << list->item(i)->text();
    return all;
}

// The first selected item's text, or an empty QString when there is no selection.
QString selected(QListWidget* list) {
    const auto items = list->selectedItems();
    return items.isEmpty() ? QString() : items.front()->text();
}

struct Browser {
    platform_linux::GioFileTypes types;
    FileTypesDialog form{types};
    QLineEdit* txtFind = form.findChild<QLineEdit*>("txtFind");
    QListWidget* lbTypes = form.findChild<QListWidget*>("lbTypes");
};

} // namespace

void FileTypesTest::listsTheDesktopExtensionsWithoutDots() {
    Browser b;
    QCOMPARE(b.form.windowTitle(), QString("Desktop File Types"));
    // Two showings of one dialog, so the list must be rebuilt without repeats.
    for (int showing = 0; showing < 2; ++showing) {
        QStringList seen;
        testing::whenModal(&b.form, [&] {
            seen = lines(b.lbTypes);
            // Nothing is selected until the user types or moves.
            QVERIFY(b.lbTypes->selectedItems().isEmpty());
            // The focus arrives with the activation, which a loaded machine delivers late.
            QVERIFY(QTest::qWaitForWindowActive(&b.form));
            QCOMPARE(QApplication::focusWidget(), b.txtFind);
            b.form.reject();
        });
        QCOMPARE(b.form.getType(), std::string());
        // Each showing lists every extension once.
        QCOMPARE(seen, QStringList({"qdoc", "qnote", "qtest"}));
    }
}

void FileTypesTest::searchSelectsWithoutClosing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("selection");
    QTest::newRow("beginning") << "qn"
                               << "qnote";
    QTest::newRow("case ignored") << "QT"
                                  << "qtest";
    QTest::newRow("anywhere") << "est"
                              << "qtest";
    // Prefix matches come first: "q" starts all three and picks qdoc, the first, while "est" lies
    // only inside qtest.
    QTest::newRow("beginning before anywhere") << "q"
                                               << "qdoc";
    QTest::newRow("none") << "zip"
                          << "";
}

void FileTypesTest::searchSelectsWithoutClosing() {
    QFETCH(QString, typed);
    QFETCH(QString, selection);
    Browser b;
    testing::whenModal(&b.form, [&] {
        QTest::keyClicks(b.txtFind, typed);
        QCOMPARE(selected(b.lbTypes), selection);
        QVERIFY(b.form.isVisible());
        b.form.reject();
    });
    // The result is unused; the call is what shows the dialog.
    b.form.getType();
}

// Enter, a click or a double click choose; the arrow keys move; Esc and the close box choose nothing,
// whatever is selected.
void FileTypesTest::choosing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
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

void FileTypesTest::choosing() {
    QFETCH(QString, how);
    QFETCH(QString, answer);
    Browser b;
    testing::whenModal(&b.form, [&] {
        // Item rectangles are in viewport coordinates, hence the clicks on the viewport.
        const auto rectOf = [&](int row) { return b.lbTypes->visualItemRect(b.lbTypes->item(row)); };
        if (how == "type-enter") {
            // Only qnote contains "no", so Enter chooses .qnote.
            QTest::keyClicks(b.txtFind, "no");
            QTest::keyClick(b.txtFind, Qt::Key_Return);
        } else if (how == "arrows-enter") {
            // Down, Down, Down, Up from the find box ends on qnote; Down in the list then gives
            // qtest.
            QTest::keyClick(b.txtFind, Qt::Key_Down); // the first line
            QTest::keyClick(b.txtFind, Qt::Key_Down);
            QTest::keyClick(b.txtFind, Qt::Key_Down);
            QTest::keyClick(b.txtFind, Qt::Key_Up);
            QVERIFY(b.form.isVisible());
            QCOMPARE(selected(b.lbTypes), QString("qnote"));
            QTest::keyClick(b.lbTypes, Qt::Key_Down);
            QVERIFY(b.form.isVisible());
            QTest::keyClick(b.lbTypes, Qt::Key_Return);
        } else if (how == "click") {
            // Row 2, qtest, is chosen by a single click.
            QTest::mouseClick(b.lbTypes->viewport(), Qt::LeftButton, {}, rectOf(2).center());
        } else if (how == "double-click") {
            // The press of a double click, without the release that makes it a click first.
            QTest::mousePress(b.lbTypes->viewport(), Qt::LeftButton, {}, rectOf(0).center());
            // Row 0 is qdoc.
            QTest::mouseDClick(b.lbTypes->viewport(), Qt::LeftButton, {}, rectOf(0).center());
        } else if (how == "esc") {
            QTest::keyClicks(b.txtFind, "qt");
            // Esc discards the qtest selection.
            QTest::keyClick(b.txtFind, Qt::Key_Escape);
        } else if (how == "close") {
            QTest::keyClicks(b.txtFind, "qt");
            b.form.close();
        } else if (how == "enter-none") {
            QTest::keyClicks(b.txtFind, "zip");
            // No type holds "zip", so Enter leaves the dialog open with nothing chosen.
            QTest::keyClick(b.txtFind, Qt::Key_Return);
            QVERIFY(b.form.isVisible());
            b.form.close();
        }
    });
    QCOMPARE(QString::fromStdString(b.form.getType()), answer);
}

} // namespace quorandel::ui
