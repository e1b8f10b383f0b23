#include "FakeMainServices.h"
#include "ModalAnswerer.h"
#include "config/WatcherDefinition.h"
#include "tests/support/ConfigDataFolder.h"
#include "tests/support/DefinitionText.h"
#include "ui/WatcherList.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>

namespace quorandel::testing {
namespace {

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ConfigDataFolder> data;
    FakeMainServices fake;
    std::unique_ptr<ui::MainWindow> frmMain;

    void writeWatcher(const std::string& caption, bool enabled = true) {
        data->dir().write(caption + ".qd.ini", definitionText("/srv/in", "*.pdf", 0, 0, "lp %s", enabled));
    }
    // Shows the window with the fake's rows; the first show rebuilds the list.
    void showWith(std::vector<WatcherRow> rows) {
        fake.rows = std::move(rows);
        frmMain->showAndRaise();
        QVERIFY(QTest::qWaitForWindowExposed(frmMain.get()));
    }
    QPoint centreOf(int row) const {
        return frmMain->vstActions()->visualRect(frmMain->model()->index(row)).center();
    }
    bool readEnabled(const std::string& caption) const {
        WatcherDefinition definition;
        definition.load(data->file(caption + ".qd.ini"));
        return definition.enabled();
    }

private slots:
    void init() {
        data = std::make_unique<ConfigDataFolder>();
        fake = FakeMainServices{};
        frmMain = std::make_unique<ui::MainWindow>(fake.services());
    }
    void cleanup() {
        frmMain.reset();
        data.reset();
    }

    void showingTheWindowRebuildsTheListOnlyWhenItWasHidden() {
        QCOMPARE(frmMain->windowTitle(), QString("Quorandel"));
        showWith({addRow()});
        QCOMPARE(fake.loads, 1);
        frmMain->TrayIcon1Click();
        QCOMPARE(fake.loads, 1);
        frmMain->hide();
        frmMain->TrayIcon1Click();
        QCOMPARE(fake.loads, 2);
        // After the program rebuilt the watchers itself, showing only takes its rows.
        frmMain->hide();
        fake.rows = {watcherRow("scans", dataFolderPath()), addRow()};
        frmMain->showRebuilt();
        QCOMPARE(fake.loads, 2);
        QCOMPARE(frmMain->model()->rowCount(), 2);
    }

    void rowsShowTextHintsAndTheirDrawnLook() {
        const std::string folder = dataFolderPath();
        showWith({watcherRow("running", folder), watcherRow("off", folder, false),
                  watcherRow("failed", folder, true, LoadError::LE_OTHER), addRow()});
        auto* model = frmMain->model();
        QCOMPARE(model->rowCount(), 4);
        QVERIFY(model->index(1).data().toString().startsWith("off\nFOLDER:     \"/srv/in\" (disabled)\n"));
        QCOMPARE(model->index(0).data(Qt::ToolTipRole).toString(), QString("/srv/in"));
        QVERIFY(!model->index(3).data(Qt::ToolTipRole).isValid());
        QCOMPARE(model->index(3).data().toString(), QString("[ Add new Watcher ]"));

        auto* list = frmMain->vstActions();
        for (int row = 0; row < 4; ++row)
            QVERIFY2(list->visualRect(model->index(row)).height() >= 60, qPrintable(QString::number(row)));
        const QImage picture = list->viewport()->grab().toImage();
        const auto pixel = [&](int row, int x) {
            const QRect rect = list->visualRect(model->index(row));
            return QColor(picture.pixel(rect.left() + x, rect.top() + 3));
        };
        // The icon cell's tint on watcher rows; the add row is all button face.
        QCOMPARE(pixel(0, 3), QColor(218, 227, 206));
        QCOMPARE(pixel(2, 3), QColor(218, 227, 206));
        QCOMPARE(pixel(0, 300), QColor(Qt::white));
        const QColor face = list->palette().color(QPalette::Button);
        QCOMPARE(pixel(3, 3), face);
        QCOMPARE(pixel(3, 300), face);

        // Selected: the highlight behind the text, the icon cell keeps its tint.
        list->setCurrentIndex(model->index(0));
        const QImage selected = list->viewport()->grab().toImage();
        const QRect first = list->visualRect(model->index(0));
        QCOMPARE(QColor(selected.pixel(first.left() + 3, first.top() + 3)), QColor(218, 227, 206));
        QCOMPARE(QColor(selected.pixel(first.left() + 300, first.top() + 3)),
                 list->palette().color(QPalette::Active, QPalette::Highlight));
    }

    void rowMenuIsOfferedOnWatcherRowsOnly() {
        showWith({watcherRow("scans", dataFolderPath()), addRow()});
        QMenu* menu = frmMain->vstActionsGetPopupMenu(centreOf(0));
        QCOMPARE(menu, frmMain->pmAction());
        for (QAction* action : {frmMain->MIEnableDisable(), frmMain->MIDuplicate(), frmMain->MIDelete()})
            QVERIFY(action->isEnabled() && action->isVisible());
        QCOMPARE(frmMain->MIEnableDisable()->text(), QString("Enable/Disable"));
        QCOMPARE(frmMain->vstActions()->currentIndex().row(), 0);
        // No menu, and so nothing written under the add row's caption.
        QVERIFY(frmMain->vstActionsGetPopupMenu(centreOf(1)) == nullptr);
        QVERIFY(frmMain->vstActionsGetPopupMenu(
                    QPoint(10, frmMain->vstActions()->viewport()->height() - 3)) == nullptr);
        frmMain->MIEnableDisableClick();
        frmMain->MIDuplicateClick();
        QVERIFY(!std::filesystem::exists(data->file("[ Add new Watcher ].qd.ini")));
    }

    void menuCommandsWriteTheDefinitionAndRebuild() {
        writeWatcher("scans");
        showWith({watcherRow("scans", dataFolderPath()), addRow()});
        QVERIFY(frmMain->vstActionsGetPopupMenu(centreOf(0)));

        frmMain->MIEnableDisableClick();
        QVERIFY(!readEnabled("scans"));
        QCOMPARE(fake.loads, 2);
        frmMain->MIEnableDisableClick();
        QVERIFY(readEnabled("scans"));

        frmMain->MIDuplicateClick();
        QVERIFY(std::filesystem::exists(data->file("in-1.qd.ini")));
        QCOMPARE(fake.loads, 4);
    }

    void deleteAsksWithYesAsDefaultAndDeletesOnlyOnYes_data() {
        QTest::addColumn<int>("answer"); // 0 Yes, 1 No, 2 Esc, 3 close box, 4 Enter
        QTest::addColumn<bool>("deleted");
        QTest::newRow("Yes") << 0 << true;
        QTest::newRow("No") << 1 << false;
        QTest::newRow("Esc") << 2 << false;
        QTest::newRow("close box") << 3 << false;
        QTest::newRow("Enter takes the default") << 4 << true;
    }
    void deleteAsksWithYesAsDefaultAndDeletesOnlyOnYes() {
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        writeWatcher("scans");
        showWith({watcherRow("scans", dataFolderPath()), addRow()});
        QVERIFY(frmMain->vstActionsGetPopupMenu(centreOf(0)));
        const ModalAnswerer::Action actions[] = {
            ModalAnswerer::click(QMessageBox::Yes), ModalAnswerer::click(QMessageBox::No),
            ModalAnswerer::key(Qt::Key_Escape), ModalAnswerer::close(), ModalAnswerer::key(Qt::Key_Return)};
        ModalAnswerer answerer({actions[answer]});
        frmMain->MIDeleteClick();
        QCOMPARE(answerer.count(), 1);
        QCOMPARE(answerer.seen()[0].text, QString("Delete this folder monitor ?"));
        QCOMPARE(answerer.seen()[0].defaultButton, QMessageBox::Yes);
        QCOMPARE(std::filesystem::exists(data->file("scans.qd.ini")), !deleted);
    }

    void vanishedWatcherIsReportedAndTheListRebuilt() {
        showWith({watcherRow("gone", dataFolderPath()), addRow()});
        for (const auto command :
             {&ui::MainWindow::MIEnableDisableClick, &ui::MainWindow::MIDuplicateClick}) {
            QVERIFY(frmMain->vstActionsGetPopupMenu(centreOf(0)));
            const int loadsBefore = fake.loads;
            ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Ok)});
            (frmMain.get()->*command)();
            QCOMPARE(answerer.count(), 1);
            QVERIFY2(answerer.seen()[0].text.contains("\"gone\""), qPrintable(answerer.seen()[0].text));
            QCOMPARE(fake.loads, loadsBefore + 1);
        }
        QVERIFY(!std::filesystem::exists(data->file("gone.qd.ini")));
        QVERIFY(!std::filesystem::exists(data->file("in-1.qd.ini")));
    }

    void addRowOpensANewWatcherAndAlwaysRebuilds() {
        showWith({watcherRow("scans", dataFolderPath()), addRow()});
        QTest::mouseClick(frmMain->vstActions()->viewport(), Qt::LeftButton, {}, centreOf(1));
        QCOMPARE(fake.edits, std::vector<std::string>{""});
        QCOMPARE(fake.loads, 2);
        QVERIFY(!frmMain->vstActions()->selectionModel()->hasSelection());
        // A click on a watcher row opens nothing.
        QTest::mouseClick(frmMain->vstActions()->viewport(), Qt::LeftButton, {}, centreOf(0));
        QCOMPARE(fake.edits.size(), std::size_t(1));
    }

    void doubleClickEditsTheWatcherAndRebuildsOnlyWhenSaved() {
        showWith({watcherRow("scans", dataFolderPath()), addRow()});
        frmMain->vstActionsNodeDblClick(0);
        QCOMPARE(fake.edits.back(), data->file("scans.qd.ini"));
        QCOMPARE(fake.loads, 1);
        fake.editResult = QDialog::Accepted;
        QTest::mouseClick(frmMain->vstActions()->viewport(), Qt::LeftButton, {}, centreOf(0));
        QTest::mouseDClick(frmMain->vstActions()->viewport(), Qt::LeftButton, {}, centreOf(0));
        QCOMPARE(fake.edits.size(), std::size_t(2));
        QCOMPARE(fake.loads, 2);
        // Enter on a row is the keyboard's double click.
        frmMain->vstActions()->setCurrentIndex(frmMain->model()->index(0));
        QTest::keyClick(frmMain->vstActions(), Qt::Key_Return);
        QCOMPARE(fake.edits.size(), std::size_t(3));
    }

    void aboutButtonWithCtrlOpensTheLog() {
        showWith({addRow()});
        QPushButton* about = frmMain->btnAbout();
        QTest::mouseClick(about, Qt::LeftButton);
        QCOMPARE(fake.abouts, 1);
        QCOMPARE(fake.logs, 0);
        QTest::mouseClick(about, Qt::RightButton, Qt::ControlModifier);
        QCOMPARE(fake.abouts, 1);
        QCOMPARE(fake.logs, 1);
        QTest::mouseClick(about, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(fake.abouts, 2);
        QCOMPARE(fake.logs, 2);
    }

    void closeAsksWithCancelAsDefault() {
        showWith({addRow()});
        {
            ModalAnswerer answerer({ModalAnswerer::key(Qt::Key_Return)});
            QVERIFY(!frmMain->close());
            QCOMPARE(answerer.seen().at(0).text, QString("Close Quorandel?"));
            QCOMPARE(answerer.seen().at(0).defaultButton, QMessageBox::Cancel);
            QCOMPARE(fake.stops, 0);
            QVERIFY(frmMain->isVisible());
        }
        {
            ModalAnswerer answerer({ModalAnswerer::close()});
            QVERIFY(!frmMain->close());
            QCOMPARE(fake.stops, 0);
        }
        ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Yes)});
        QVERIFY(frmMain->close());
        QCOMPARE(fake.stops, 1);
        QVERIFY(frmMain->terminating());
    }

    void endOfSessionQuitsWithoutAsking() {
        showWith({addRow()});
        ModalAnswerer answerer;
        frmMain->WMEndSession();
        QCOMPARE(fake.stops, 1);
        QVERIFY(frmMain->close());
        QCOMPARE(answerer.count(), 0);
    }
};

} // namespace

std::unique_ptr<QObject> makeMainWindowTest() {
    return std::make_unique<MainWindowTest>();
}

} // namespace quorandel::testing

#include "MainWindowTest.moc"
