// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AutostartToggle.h"

#include "FakeMainServices.h"
#include "ModalAnswerer.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <stdexcept>

namespace quorandel::testing {
namespace {

// "Start with the desktop session" in the tray menu, and beside About while no tray icon is shown: both
// show the entry's state as it is on disk and change it.
class AutostartToggleTest : public QObject {
    Q_OBJECT

private:
    FakeMainServices fake;
    std::unique_ptr<ui::MainWindow> mainWindow;
    ui::AutostartToggle* toggle = nullptr;
    // Stands for the autostart entry on disk: the reader returns it, and the writer sets it only
    // after a write that did not throw.
    bool onDisk = false;
    // Every write attempt in order, refused ones included, because the writer records before it
    // may throw.
    std::vector<bool> writes;
    // When non-empty, the writer throws it as std::runtime_error and onDisk keeps its value.
    std::string failure;

private slots:
    void init() {
        fake = FakeMainServices{};
        fake.rows = {addRow()};
        onDisk = false;
        writes.clear();
        failure.clear();
        mainWindow = std::make_unique<ui::MainWindow>(fake.services());
        // The toggle is given the main window and a reader and writer bound to onDisk, writes and
        // failure.
        toggle = new ui::AutostartToggle(*mainWindow, {[this] { return onDisk; },
                                                       [this](bool enable) {
                                                           writes.push_back(enable);
                                                           if (!failure.empty())
                                                               throw std::runtime_error(failure);
                                                           onDisk = enable;
                                                       }});
    }
    void cleanup() { mainWindow.reset(); }

    void theTrayMenuItemShowsAndChangesTheEntry() {
        const QList<QAction*> items = mainWindow->trayMenu()->actions();
        // Seven entries: Show, the toggle's own action second, Log, a separator, Pause all, a
        // separator and Quit.
        QCOMPARE(items.size(), 7);
        QCOMPARE(items[0]->text(), QString("&Show Quorandel"));
        QCOMPARE(items[1], toggle->action());
        QCOMPARE(items[1]->text(), QString("Start with the desktop session"));
        QCOMPARE(items[2]->text(), QString("&Log"));
        QVERIFY(items[3]->isSeparator());
        QCOMPARE(items[4]->text(), QString("&Pause all watchers"));
        QVERIFY(items[5]->isSeparator());
        QCOMPARE(items[6]->text(), QString("&Quit"));
        QVERIFY(toggle->action()->isCheckable());
        QVERIFY(!toggle->action()->isChecked());

        // Triggering writes true once, and both the action and the window's check box follow it.
        toggle->action()->trigger();
        QCOMPARE(writes, std::vector<bool>{true});
        QVERIFY(toggle->action()->isChecked());
        QVERIFY(toggle->checkBox()->isChecked());

        // Removed behind the program's back: the menu shows it when it opens.
        onDisk = false;
        // Opening the menu rereads the disk, so the action unchecks and the next trigger writes
        // true again, giving {true, true}.
        emit mainWindow->trayMenu()->aboutToShow();
        QVERIFY(!toggle->action()->isChecked());
        toggle->action()->trigger();
        QCOMPARE(writes, (std::vector<bool>{true, true}));
    }

    void theWindowOffersItBesideAboutOnlyWithoutATrayIcon() {
        // fake.tray is set before showAndRaise; the check box only appears or disappears when the
        // window is shown, as the later hide and showAndRaise pair relies on.
        fake.tray = false;
        onDisk = true;
        mainWindow->showAndRaise();
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
        QCheckBox* box = toggle->checkBox();
        QVERIFY(box->isVisible());
        QVERIFY(box->isChecked());
        auto* panel = qobject_cast<QBoxLayout*>(mainWindow->aboutButton()->parentWidget()->layout());
        QVERIFY(panel);
        // The box must sit in the same layout as About, at a lower index, that is before it.
        QVERIFY(panel->indexOf(box) >= 0 && panel->indexOf(box) < panel->indexOf(mainWindow->aboutButton()));
        QTest::mouseClick(box, Qt::LeftButton);
        // onDisk was true, so one click writes false and unchecks both views.
        QCOMPARE(writes, std::vector<bool>{false});
        QVERIFY(!box->isChecked());
        QVERIFY(!toggle->action()->isChecked());

        // With a tray icon its menu is the place.
        mainWindow->hide();
        fake.tray = true;
        mainWindow->showAndRaise();
        QVERIFY(!box->isVisible());
    }

    void aFailedWriteIsShownAndTheStateOnDiskStays() {
        fake.tray = false;
        mainWindow->showAndRaise();
        // The writer will throw this text; the message box must show it, and both views stay
        // unchecked because onDisk is still false.
        failure = "Unable to write to /home/me/.config/autostart/com.dastmoor.Quorandel.desktop";
        ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Ok)});
        QTest::mouseClick(toggle->checkBox(), Qt::LeftButton);
        QCOMPARE(answerer.count(), 1);
        QVERIFY(answerer.seen()[0].text.contains("Unable to write to"));
        QVERIFY(!toggle->checkBox()->isChecked());
        QVERIFY(!toggle->action()->isChecked());
    }
};

} // namespace

std::unique_ptr<QObject> makeAutostartToggleTest() {
    return std::make_unique<AutostartToggleTest>();
}

} // namespace quorandel::testing

#include "AutostartToggleTest.moc"
