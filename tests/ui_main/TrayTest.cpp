#include "FakeMainServices.h"
#include "ModalAnswerer.h"

#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <memory>

namespace quorandel::testing {
namespace {

// The tray's rules, with the notification area's presence said by the test.
class TrayTest : public QObject {
    Q_OBJECT

private:
    FakeMainServices fake;
    std::unique_ptr<ui::MainWindow> frmMain;

    void minimise() {
        frmMain->setWindowState(frmMain->windowState() | Qt::WindowMinimized);
        QTest::qWait(50);
    }

private slots:
    void init() {
        fake = FakeMainServices{};
        fake.rows = {addRow()};
        frmMain = std::make_unique<ui::MainWindow>(fake.services());
    }
    void cleanup() { frmMain.reset(); }

    void startShowsTheWindowOnlyWithoutANotificationArea_data() {
        QTest::addColumn<bool>("tray");
        QTest::newRow("notification area") << true;
        QTest::newRow("none") << false;
    }
    void startShowsTheWindowOnlyWithoutANotificationArea() {
        QFETCH(bool, tray);
        fake.tray = tray;
        frmMain->startTrayWatch();
        QCOMPARE(frmMain->isVisible(), !tray);
        QCOMPARE(frmMain->trayIcon()->toolTip(), QString("Quorandel"));
        QVERIFY(frmMain->trayIcon()->isVisible());
    }

    void minimisingHidesOnlyWhileTheTrayIconIsShown() {
        fake.tray = true;
        frmMain->showAndRaise();
        minimise();
        QTRY_VERIFY(!frmMain->isVisible());
        // A click on the icon brings it back, restored, and rebuilds the list.
        const int loads = fake.loads;
        emit frmMain->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(frmMain->isVisible());
        QVERIFY(!frmMain->isMinimized());
        QCOMPARE(fake.loads, loads + 1);
        // A click while it is visible only brings it forward.
        emit frmMain->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QCOMPARE(fake.loads, loads + 1);

        fake.tray = false;
        minimise();
        QTest::qWait(100);
        QVERIFY(frmMain->isVisible());
    }

    void windowComesBackWhenTheNotificationAreaGoes() {
        fake.tray = true;
        frmMain->startTrayWatch();
        QVERIFY(!frmMain->isVisible());
        fake.tray = false;
        QTRY_VERIFY_WITH_TIMEOUT(frmMain->isVisible(), 10000);
    }

    void trayMenuShowsTheWindowAndQuitsThroughTheCloseQuestion() {
        fake.tray = true;
        const auto actions = frmMain->trayMenu()->actions();
        QCOMPARE(actions.size(), 3);
        actions[0]->trigger();
        QVERIFY(frmMain->isVisible());
        {
            ModalAnswerer answerer({ModalAnswerer::key(Qt::Key_Escape)});
            actions[2]->trigger();
            QCOMPARE(answerer.seen().at(0).text, QString("Close Quorandel?"));
            QCOMPARE(fake.stops, 0);
        }
        ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Yes)});
        actions[2]->trigger();
        QCOMPARE(fake.stops, 1);
    }
};

} // namespace

std::unique_ptr<QObject> makeTrayTest() {
    return std::make_unique<TrayTest>();
}

} // namespace quorandel::testing

#include "TrayTest.moc"
