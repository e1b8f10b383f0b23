// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeMainServices.h"
#include "ModalAnswerer.h"
#include "ui/Icons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <memory>

namespace quorandel::testing {
namespace {

// The tray's rules, with the notification area's presence said by the test.
class TrayTest : public QObject {
    Q_OBJECT

private:
    // The fakes are shared by the test and the window; the test sets tray, rows and editor, and
    // reads loads, logs, stops, pauses and edits.
    FakeMainServices fake;
    std::unique_ptr<ui::MainWindow> mainWindow;

    // Adds the minimised flag without dropping the window's other state bits, then gives the
    // window 50 ms to react.
    void minimise() {
        mainWindow->setWindowState(mainWindow->windowState() | Qt::WindowMinimized);
        QTest::qWait(50);
    }

private slots:
    // Each test gets fresh fakes with one row and a new window, so nothing carries over; cleanup
    // destroys the window before the next init.
    void init() {
        fake = FakeMainServices{};
        fake.rows = {addRow()};
        mainWindow = std::make_unique<ui::MainWindow>(fake.services());
    }
    void cleanup() { mainWindow.reset(); }

    void startShowsTheWindowOnlyWithoutANotificationArea_data() {
        QTest::addColumn<bool>("tray");
        QTest::newRow("notification area") << true;
        QTest::newRow("none") << false;
    }
    void startShowsTheWindowOnlyWithoutANotificationArea() {
        QFETCH(bool, tray);
        fake.tray = tray;
        mainWindow->startTrayWatch();
        // With a notification area the window starts hidden; without one it is shown.
        QCOMPARE(mainWindow->isVisible(), !tray);
        if (!tray) {
            // No tray call at all until a notification area exists; then the icon comes.
            QVERIFY(mainWindow->trayIcon() == nullptr);
            fake.tray = true;
            mainWindow->onNotificationAreaChanged();
        }
        QVERIFY(mainWindow->trayIcon() != nullptr);
        QCOMPARE(mainWindow->trayIcon()->toolTip(), QString("Quorandel"));
        QVERIFY(mainWindow->trayIcon()->isVisible());
    }

    void minimisingHidesOnlyWhileTheTrayIconIsShown() {
        fake.tray = true;
        mainWindow->showAndRaise();
        minimise();
        // Hiding may happen after the state change, so this waits for it.
        QTRY_VERIFY(!mainWindow->isVisible());
        // A click on the icon brings it back, restored, and rebuilds the list.
        const int loads = fake.loads;
        emit mainWindow->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(mainWindow->isVisible());
        QVERIFY(!mainWindow->isMinimized());
        // Restoring from the tray reloads the list exactly once.
        QCOMPARE(fake.loads, loads + 1);
        // A click while it is visible only brings it forward.
        emit mainWindow->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(fake.loads, loads + 1);

        fake.tray = false;
        minimise();
        // Gives the window time to hide if it wrongly would; without a tray it must stay visible.
        QTest::qWait(100);
        QVERIFY(mainWindow->isVisible());
    }

    void windowComesBackWhenTheNotificationAreaGoes() {
        fake.tray = true;
        mainWindow->startTrayWatch();
        QVERIFY(!mainWindow->isVisible());
        fake.tray = false;
        mainWindow->onNotificationAreaChanged();
        QVERIFY(mainWindow->isVisible());
    }

    // The actions below are used by position: 0 is Show, 1 is Log and 5 is Quit. Reordering the
    // menu shifts these indices.
    void trayMenuShowsTheWindowAndTheLogAndQuitsThroughTheCloseQuestion() {
        fake.tray = true;
        const auto actions = mainWindow->trayMenu()->actions();
        QStringList texts;
        for (const QAction* action : actions)
            texts << (action->isSeparator() ? "-" : action->text());
        QCOMPARE(texts, QStringList({"&Show Quorandel", "&Log", "-", "&Pause all watchers", "-", "&Quit"}));
        actions[0]->trigger();
        QVERIFY(mainWindow->isVisible());
        actions[1]->trigger();
        QCOMPARE(fake.logs, 1);
        {
            // Escape answers the close question as a cancel, so nothing is stopped.
            ModalAnswerer answerer({ModalAnswerer::key(Qt::Key_Escape)});
            actions[5]->trigger();
            QCOMPARE(answerer.seen().at(0).text, QString("Close Quorandel?"));
            QCOMPARE(fake.stops, 0);
        }
        // A cancelled quit left nothing behind: the close box asks again.
        {
            ModalAnswerer answerer({ModalAnswerer::key(Qt::Key_Escape)});
            // close() returns false when the question is cancelled, and it asks exactly once.
            QVERIFY(!mainWindow->close());
            QCOMPARE(answerer.count(), 1);
        }
        // Yes confirms, and the watchers are stopped once.
        ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Yes)});
        actions[5]->trigger();
        QCOMPARE(fake.stops, 1);
    }

    // A quit from outside (a signal, the session's end) while a dialog or a box is open: it closes as by
    // Cancel, nothing is rebuilt or asked afterwards, and the program is ending.
    void aQuitRequestEndsWhateverIsOpen_data() {
        QTest::addColumn<bool>("inEditor");
        QTest::newRow("editor") << true;
        QTest::newRow("close question") << false;
    }
    void aQuitRequestEndsWhateverIsOpen() {
        QFETCH(bool, inEditor);
        fake.tray = true;
        mainWindow->showAndRaise();
        // The Quit event is sent straight to the application, as an outside request would be.
        const auto requestQuit = [] {
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(qApp, &quit);
        };
        QPointer<QDialog> editor;
        fake.editor = [&](const std::string&) {
            // Like the editor: only its own buttons close it.
            struct Stubborn : QDialog {
                using QDialog::QDialog;
                // It ignores every close event, so the quit has to end it some other way than
                // closing it.
                void closeEvent(QCloseEvent* event) override { event->ignore(); }
            } dialog(mainWindow.get());
            editor = &dialog;
            dialog.setWindowModality(Qt::WindowModal);
            // Queued before exec, so it fires inside the dialog's own event loop.
            QTimer::singleShot(50, requestQuit);
            return dialog.exec();
        };
        const int loads = fake.loads;
        if (inEditor) {
            mainWindow->onRowClicked(0);
            QCOMPARE(fake.edits.size(), std::size_t(1));
        } else {
            QTimer::singleShot(50, requestQuit);
            // A quit arriving while the question is open answers it as No.
            QVERIFY(!mainWindow->confirmQuit());
        }
        QVERIFY(mainWindow->terminating());
        // Nothing was reloaded after the interrupted dialog or question.
        QCOMPARE(fake.loads, loads);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        // The close box no longer asks.
        ModalAnswerer answerer;
        QVERIFY(mainWindow->close());
        QCOMPARE(answerer.count(), 0);
        // The program would end here; the tests that follow need event loops that run again.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // A click on the icon (or Show in its menu) brings an open dialog forward, restored.
    void theTrayBringsAnOpenDialogBack() {
        fake.tray = true;
        mainWindow->showAndRaise();
        bool restored = false;
        fake.editor = [&](const std::string&) {
            QDialog dialog(mainWindow.get());
            dialog.setWindowModality(Qt::WindowModal);
            QTimer::singleShot(50, [&] {
                dialog.setWindowState(Qt::WindowMinimized);
                QTimer::singleShot(50, [&] {
                    emit mainWindow->trayIcon()->activated(QSystemTrayIcon::Trigger);
                    restored = !dialog.isMinimized() && dialog.isVisible() &&
                               QApplication::activeModalWidget() == &dialog;
                    dialog.reject();
                });
            });
            return dialog.exec();
        };
        mainWindow->onRowClicked(0);
        QVERIFY(restored);
    }

    void pauseIsACheckableTrayItemThatTheIconShows() {
        fake.tray = true;
        QAction* pause = mainWindow->pauseAction();
        QVERIFY(pause->isCheckable() && !pause->isChecked());
        pause->trigger();
        // Each toggle records the new paused state in order.
        QCOMPARE(fake.pauses, std::vector<bool>{true});
        QCOMPARE(mainWindow->trayIcon()->toolTip(), QString("Quorandel\nPaused: no command runs"));
        // The icons are compared as 32-pixel images, since the icon objects themselves cannot be
        // compared.
        QCOMPARE(mainWindow->trayIcon()->icon().pixmap(32).toImage(), ui::pausedIcon().pixmap(32).toImage());
        // A failure still calls for attention while paused.
        mainWindow->setFailingWatchers({"scans"});
        QCOMPARE(mainWindow->trayIcon()->toolTip(),
                 QString("Quorandel\nPaused: no command runs\nFailing: scans"));
        mainWindow->setFailingWatchers({});
        pause->trigger();
        QCOMPARE(fake.pauses, (std::vector<bool>{true, false}));
        QCOMPARE(mainWindow->trayIcon()->toolTip(), QString("Quorandel"));
    }

    void failingWatchersShowOnTheTrayIconUntilSeen() {
        fake.tray = true;
        mainWindow->setFailingWatchers({"Incoming-1", "scans"});
        // Failing names are joined with ", " in the order given.
        QCOMPARE(mainWindow->trayIcon()->toolTip(), QString("Quorandel\nFailing: Incoming-1, scans"));
        QCOMPARE(mainWindow->trayIcon()->icon().pixmap(32).toImage(),
                 ui::attentionIcon().pixmap(32).toImage());
        mainWindow->setFailingWatchers({});
        QCOMPARE(mainWindow->trayIcon()->toolTip(), QString("Quorandel"));
        // An empty list brings back the plain tooltip and the program icon.
        QCOMPARE(mainWindow->trayIcon()->icon().pixmap(32).toImage(), ui::programIcon().pixmap(32).toImage());
    }
};

} // namespace

// Listed under its class name in uiMainTestClasses.
std::unique_ptr<QObject> makeTrayTest() {
    return std::make_unique<TrayTest>();
}

} // namespace quorandel::testing

#include "TrayTest.moc"
