// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeMainServices.h"
#include "ModalAnswerer.h"
#include "config/WatcherDefinition.h"
#include "tests/support/ConfigDataFolder.h"
#include "tests/support/DefinitionText.h"
#include "ui/Icons.h"
#include "ui/WatcherList.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <filesystem>
#include <memory>

namespace quorandel::testing {
namespace {

// Each test gets a fresh data folder, a fake with zeroed counters and a window on the fake's
// services; effects are checked through those counters and the files in the folder.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ConfigDataFolder> data;
    FakeMainServices fake;
    std::unique_ptr<ui::MainWindow> mainWindow;

    // Folder, filter and command match watcherRow's, so the file on disk and the row describe the
    // same watcher.
    void writeWatcher(const std::string& caption, bool enabled = true) {
        data->dir().write(caption + ".qd.ini", definitionText("/srv/in", "*.pdf", 0, 0, "lp %s", enabled));
    }
    // Shows the window with the fake's rows; the first show rebuilds the list.
    void showWith(std::vector<WatcherRow> rows) {
        // Rows are set before the show because the show's rebuild reads them from the fake.
        fake.rows = std::move(rows);
        mainWindow->showAndRaise();
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
    }
    // Centre of a row in viewport coordinates, the point mouse clicks and watcherMenuAt are given.
    QPoint centreOf(int row) const {
        return mainWindow->watcherList()->visualRect(mainWindow->model()->index(row)).center();
    }
    // Loads the definition afresh from disk, so it reports what the window wrote.
    bool readEnabled(const std::string& caption) const {
        WatcherDefinition definition;
        definition.load(data->file(caption + ".qd.ini"));
        return definition.enabled();
    }

private slots:
    void init() {
        data = std::make_unique<ConfigDataFolder>();
        // Assignment keeps the member's address, which the next line's lambdas capture.
        fake = FakeMainServices{};
        mainWindow = std::make_unique<ui::MainWindow>(fake.services());
    }
    // The window goes before the data folder it may still point into.
    void cleanup() {
        mainWindow.reset();
        data.reset();
    }

    void showingTheWindowRebuildsTheListOnlyWhenItWasHidden() {
        QCOMPARE(mainWindow->windowTitle(), QString("Quorandel"));
        // The first show rebuilds: loads is 1.
        showWith({addRow()});
        QCOMPARE(fake.loads, 1);
        // Activating the tray icon while the window is visible does not reload.
        mainWindow->onTrayIconActivated();
        QCOMPARE(fake.loads, 1);
        mainWindow->hide();
        // Hidden, then activated: a second reload.
        mainWindow->onTrayIconActivated();
        QCOMPARE(fake.loads, 2);
        // After the program rebuilt the watchers itself, showing only takes its rows.
        mainWindow->hide();
        fake.rows = {watcherRow("scans", dataFolderPath()), addRow()};
        // showRebuilt reads the fake's rows without asking for a reload: loads stays 2, rows
        // become 2.
        mainWindow->showRebuilt();
        QCOMPARE(fake.loads, 2);
        QCOMPARE(mainWindow->model()->rowCount(), 2);
    }

    void rowsShowTextHintsAndTheirDrawnLook() {
        const std::string folder = dataFolderPath();
        // One running, one disabled, one failed with LE_OTHER, then the add row.
        showWith({watcherRow("running", folder), watcherRow("off", folder, false),
                  watcherRow("failed", folder, true, LoadError::LE_OTHER), addRow()});
        auto* model = mainWindow->model();
        QCOMPARE(model->rowCount(), 4);
        // A disabled row's text starts with its caption, then a FOLDER line marked (disabled).
        QVERIFY(model->index(1).data().toString().startsWith("off\nFOLDER:     \"/srv/in\" (disabled)\n"));
        // A watcher row's tooltip is its folder; the add row has no tooltip at all.
        QCOMPARE(model->index(0).data(Qt::ToolTipRole).toString(), QString("/srv/in"));
        QVERIFY(!model->index(3).data(Qt::ToolTipRole).isValid());
        QCOMPARE(model->index(3).data().toString(), QString("[ Add new Watcher ]"));

        auto* list = mainWindow->watcherList();
        // QVERIFY2 names the failing row.
        for (int row = 0; row < 4; ++row)
            QVERIFY2(list->visualRect(model->index(row)).height() >= 60, qPrintable(QString::number(row)));
        // One grab, then samples taken 3 px below each row's top, at x 3 for the icon cell and x
        // 300 for the text area.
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
        // The add row is the palette's Button colour in both places.
        QCOMPARE(pixel(3, 3), face);
        QCOMPARE(pixel(3, 300), face);

        // Selected: the highlight behind the text, the icon cell keeps its tint.
        list->setCurrentIndex(model->index(0));
        const QImage selected = list->viewport()->grab().toImage();
        const QRect first = list->visualRect(model->index(0));
        QCOMPARE(QColor(selected.pixel(first.left() + 3, first.top() + 3)), QColor(218, 227, 206));
        // Under selection the text area takes the active Highlight colour.
        QCOMPARE(QColor(selected.pixel(first.left() + 300, first.top() + 3)),
                 list->palette().color(QPalette::Active, QPalette::Highlight));
    }

    void rowMenuIsOfferedOnWatcherRowsOnly() {
        showWith({watcherRow("scans", dataFolderPath()), addRow()});
        QMenu* menu = mainWindow->watcherMenuAt(centreOf(0));
        QCOMPARE(menu, mainWindow->watcherMenu());
        for (QAction* action :
             {mainWindow->enableDisableAction(), mainWindow->duplicateAction(), mainWindow->deleteAction()})
            QVERIFY(action->isEnabled() && action->isVisible());
        // Each item has its own mnemonic; the texts are otherwise the row menu's.
        QStringList texts, mnemonics;
        // Separators are skipped; each text has one '&', the letter after it is the mnemonic, and
        // three left after removeDuplicates means all differ.
        for (QAction* action : mainWindow->watcherMenu()->actions()) {
            if (action->isSeparator())
                continue;
            const QString text = action->text();
            QCOMPARE(text.count('&'), 1);
            texts << QString(text).remove('&');
            mnemonics << text.mid(text.indexOf('&') + 1, 1).toLower();
        }
        QCOMPARE(texts, QStringList({"Enable/Disable", "Duplicate", "Delete"}));
        mnemonics.removeDuplicates();
        QCOMPARE(mnemonics.size(), 3);
        QCOMPARE(mainWindow->watcherList()->currentIndex().row(), 0);
        // No menu, and so nothing written under the add row's caption.
        QVERIFY(mainWindow->watcherMenuAt(centreOf(1)) == nullptr);
        QVERIFY(mainWindow->watcherMenuAt(QPoint(10, mainWindow->watcherList()->viewport()->height() - 3)) ==
                nullptr);
        // These commands must not act on the add row: no definition file named after its caption
        // appears.
        mainWindow->toggleSelectedWatcherEnabled();
        mainWindow->duplicateSelectedWatcher();
        QVERIFY(!std::filesystem::exists(data->file("[ Add new Watcher ].qd.ini")));
    }

    void menuCommandsWriteTheDefinitionAndRebuild() {
        writeWatcher("scans");
        showWith({watcherRow("scans", dataFolderPath()), addRow()});
        // Makes row 0 current, since the commands act on the current row.
        QVERIFY(mainWindow->watcherMenuAt(centreOf(0)));

        // Toggling writes enabled off to the file and rebuilds: loads goes from 1 to 2, and to 3
        // after the second toggle.
        mainWindow->toggleSelectedWatcherEnabled();
        QVERIFY(!readEnabled("scans"));
        QCOMPARE(fake.loads, 2);
        mainWindow->toggleSelectedWatcherEnabled();
        QVERIFY(readEnabled("scans"));

        // The copy lands as in-1.qd.ini and one more rebuild brings loads to 4.
        mainWindow->duplicateSelectedWatcher();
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
        QVERIFY(mainWindow->watcherMenuAt(centreOf(0)));
        // Indexed by answer, in the same order as the data rows' codes.
        const ModalAnswerer::Action actions[] = {
            ModalAnswerer::click(QMessageBox::Yes), ModalAnswerer::click(QMessageBox::No),
            ModalAnswerer::key(Qt::Key_Escape), ModalAnswerer::close(), ModalAnswerer::key(Qt::Key_Return)};
        ModalAnswerer answerer({actions[answer]});
        mainWindow->deleteSelectedWatcher();
        QCOMPARE(answerer.count(), 1);
        // The caption sits between U+2068 and U+2069, a directional isolate, so its own direction
        // controls cannot reorder the question around it.
        QCOMPARE(answerer.seen()[0].text, QString("Delete this folder monitor ?\n\u2068scans\u2069"));
        // Yes is the default, which is why Enter deletes.
        QCOMPARE(answerer.seen()[0].defaultButton, QMessageBox::Yes);
        // The file survives exactly when the answer did not delete.
        QCOMPARE(std::filesystem::exists(data->file("scans.qd.ini")), !deleted);
    }

    // Rows by caption as people read them; after every rebuild the current row is the same watcher, or
    // the row below one that is gone.
    void rowsAreSortedAndTheCurrentRowKeepsItsWatcher() {
        const std::string folder = dataFolderPath();
        showWith({watcherRow("scans", folder), watcherRow("photos-10", folder),
                  watcherRow("Photos-2", folder), watcherRow("photos-9", folder), addRow()});
        // Captions in display order, add row included.
        const auto captions = [this] {
            QStringList texts;
            for (int i = 0; i < mainWindow->model()->rowCount(); ++i)
                texts << QString::fromStdString(mainWindow->model()->rowAt(i).caption);
            return texts;
        };
        // Empty when no row is current.
        const auto current = [this] {
            const QModelIndex index = mainWindow->watcherList()->currentIndex();
            return index.isValid() ? QString::fromStdString(mainWindow->model()->rowAt(index.row()).caption)
                                   : QString();
        };
        // Numbers inside captions compare by value, so photos-9 precedes photos-10; the add row
        // stays last.
        QCOMPARE(captions(),
                 QStringList({"Photos-2", "photos-9", "photos-10", "scans", "[ Add new Watcher ]"}));
        // Row 2 is photos-10.
        mainWindow->watcherList()->setCurrentIndex(mainWindow->model()->index(2));

        // A new watcher in front of it, and a rebuild: still photos-10.
        fake.rows.insert(fake.rows.begin(), watcherRow("photos-1", folder));
        mainWindow->showRebuilt();
        QCOMPARE(current(), QString("photos-10"));
        // The menu's commands act on the current row and rebuild: still photos-10.
        QVERIFY(mainWindow->watcherMenuAt(centreOf(3)));
        QCOMPARE(current(), QString("photos-10"));
        // Gone: the row below.
        fake.rows.erase(std::find_if(fake.rows.begin(), fake.rows.end(),
                                     [](const WatcherRow& row) { return row.caption == "photos-10"; }));
        mainWindow->showRebuilt();
        QCOMPARE(current(), QString("scans"));
        // The menu key opens the current row's menu, not the one under the mouse.
        QTest::keyClick(mainWindow->watcherList(), Qt::Key_Menu);
        // The menu opens through the event loop, so QTRY_VERIFY retries until it is visible.
        QTRY_VERIFY(mainWindow->watcherMenu()->isVisible());
        mainWindow->watcherMenu()->hide();
        QCOMPARE(current(), QString("scans"));
    }

    // A dark palette: the rows take the palette's colours instead of a white list with black text.
    void aDarkPaletteGivesDarkRows() {
        QPalette dark;
        dark.setColor(QPalette::Base, QColor(30, 30, 32));
        dark.setColor(QPalette::Window, QColor(40, 40, 44));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        dark.setColor(QPalette::Button, QColor(50, 50, 54));
        dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
        QApplication::setPalette(dark);
        // Rebuilt after the palette is set so the window starts under it; the assignment destroys
        // the one made in init.
        mainWindow = std::make_unique<ui::MainWindow>(fake.services());
        showWith({watcherRow("scans", dataFolderPath()), addRow()});
        const QImage image = mainWindow->watcherList()->viewport()->grab().toImage();
        // Restored right after the grab, so later tests do not inherit the dark palette.
        QApplication::setPalette(QPalette());
        const QRect first = mainWindow->watcherList()->visualRect(mainWindow->model()->index(0));
        // The row's right end shows the Base colour and the icon cell is dark.
        QCOMPARE(QColor(image.pixel(first.right() - 3, first.top() + 3)), QColor(30, 30, 32));
        QVERIFY(QColor(image.pixel(first.left() + 3, first.top() + 3)).lightness() < 100);
        // Some text is drawn, and it is light.
        int lightPixels = 0;
        // Counts pixels lighter than 150 from 70 px into the row; more than 20 means light text
        // was drawn.
        for (int x = first.left() + 70; x < first.right(); ++x)
            for (int y = first.top(); y < first.bottom(); ++y)
                lightPixels += QColor(image.pixel(x, y)).lightness() > 150;
        QVERIFY(lightPixels > 20);
    }

    // Pictures drawn for a screen's pixel density are sharp, not scaled up.
    void picturesAreDrawnAtTheDevicePixelRatio() {
        // 48 logical pixels at ratio 2.0 give a 96 by 96 pixmap that still measures 48 by 48
        // logically.
        const QPixmap picture = ui::watcherImage(0, 48, 2.0);
        QCOMPARE(picture.size(), QSize(96, 96));
        QCOMPARE(picture.devicePixelRatio(), 2.0);
        QCOMPARE(picture.deviceIndependentSize(), QSizeF(48, 48));
        QVERIFY(ui::programIcon().availableSizes().contains(QSize(44, 44)));
    }

    // A right-to-left override in a caption reorders the caption alone: the mark reads as written.
    void aCaptionCannotReorderItsMark() {
        // U+202E is a right-to-left override; LE_PATH makes the line carry a [PATH NOT FOUND] mark
        // after the caption.
        WatcherRow row = watcherRow("photos\u202Eevil", dataFolderPath(), true, LoadError::LE_PATH);
        const QString line = ui::captionLine(row);
        // Lays out one line in the window font to get the x position of each character.
        QTextLayout layout(line, mainWindow->font());
        layout.beginLayout();
        const QTextLine text = layout.createLine();
        layout.endLayout();
        const int open = line.indexOf("[PATH");
        // "FOUND]" plus 5 is the index of its closing bracket.
        const int close = line.indexOf("FOUND]") + 5;
        QVERIFY(open > 0 && close > open);
        // The opening bracket lies left of the closing one and PATH left of NOT: the mark is not
        // reversed.
        QVERIFY2(text.cursorToX(open) < text.cursorToX(close), "the mark is drawn backwards");
        QVERIFY(text.cursorToX(line.indexOf("PATH")) < text.cursorToX(line.indexOf("NOT")));
    }

    void vanishedWatcherIsReportedAndTheListRebuilt() {
        showWith({watcherRow("gone", dataFolderPath()), addRow()});
        // No file is written for "gone", so each command, called through a member pointer, meets a
        // vanished watcher.
        for (const auto command :
             {&ui::MainWindow::toggleSelectedWatcherEnabled, &ui::MainWindow::duplicateSelectedWatcher}) {
            QVERIFY(mainWindow->watcherMenuAt(centreOf(0)));
            const int loadsBefore = fake.loads;
            ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Ok)});
            (mainWindow.get()->*command)();
            QCOMPARE(answerer.count(), 1);
            // The box names the caption in quotes.
            QVERIFY2(answerer.seen()[0].text.contains("\"gone\""), qPrintable(answerer.seen()[0].text));
            // The log says it too, in the same words (the box only adds places to break long paths).
            QCOMPARE(QString::fromStdString(fake.loggedFailures.back()),
                     QString(answerer.seen()[0].text).remove(QChar(0x200B)));
            // Each failed command still rebuilds once.
            QCOMPARE(fake.loads, loadsBefore + 1);
        }
        // Neither command left a file behind.
        QVERIFY(!std::filesystem::exists(data->file("gone.qd.ini")));
        QVERIFY(!std::filesystem::exists(data->file("in-1.qd.ini")));
    }

    // What a screen reader says of a row: its caption, then its state and what it watches.
    void rowsTellAScreenReaderCaptionAndState_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("state");
        QTest::newRow("running") << true << int(LoadError::LE_NONE) << ""
                                 << "running";
        QTest::newRow("disabled") << false << int(LoadError::LE_NONE) << ""
                                  << "disabled";
        // A missing folder shows its mark even on a disabled watcher: the error takes precedence
        // over the disabled state.
        QTest::newRow("folder missing") << false << int(LoadError::LE_PATH) << ""
                                        << "[PATH NOT FOUND]";
        QTest::newRow("drive missing") << true << int(LoadError::LE_DRIVE) << ""
                                       << "[DRIVE OFFLINE]";
        QTest::newRow("failed") << true << int(LoadError::LE_OTHER) << "Permission denied"
                                << "[ERROR] Permission denied";
    }
    void rowsTellAScreenReaderCaptionAndState() {
        QFETCH(bool, enabled);
        QFETCH(int, error);
        QFETCH(QString, message);
        QFETCH(QString, state);
        WatcherRow row = watcherRow("photos-2", dataFolderPath(), enabled, static_cast<LoadError>(error));
        // The message is set after watcherRow, which takes none; it follows "[ERROR]" in the
        // description.
        row.loadError = message.toStdString();
        showWith({row, addRow()});
        const QModelIndex index = mainWindow->model()->index(0);
        // The accessible text is the caption alone; the description ends "(new)" for these rows,
        // all built by watcherRow with newFiles set.
        QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), QString("photos-2"));
        QCOMPARE(index.data(Qt::AccessibleDescriptionRole).toString(),
                 state + ". Folder: /srv/in. Command: lp %s. Files: *.pdf (new).");
        const QModelIndex add = mainWindow->model()->index(1);
        QCOMPARE(add.data(Qt::AccessibleTextRole).toString(), QString("[ Add new Watcher ]"));
        // The add row has a description too.
        QVERIFY(!add.data(Qt::AccessibleDescriptionRole).toString().isEmpty());
    }

    // Delete asks about the current watcher and deletes it on Yes; on the add row it does nothing.
    void deleteKeyDeletesTheCurrentWatcher() {
        writeWatcher("scans");
        writeWatcher("tax");
        const std::string folder = dataFolderPath();
        showWith({watcherRow("scans", folder), watcherRow("tax", folder), addRow()});
        QListView* list = mainWindow->watcherList();
        // Row 1 is tax in sorted order.
        list->setCurrentIndex(mainWindow->model()->index(1));
        {
            // Return takes the default Yes.
            ModalAnswerer answerer({ModalAnswerer::key(Qt::Key_Return)});
            QTest::keyClick(list, Qt::Key_Delete);
            QCOMPARE(answerer.count(), 1);
            QCOMPARE(answerer.seen()[0].text, QString("Delete this folder monitor ?\n\u2068tax\u2069"));
        }
        QVERIFY(!std::filesystem::exists(data->file("tax.qd.ini")));
        QVERIFY(std::filesystem::exists(data->file("scans.qd.ini")));
        // One rebuild after the delete.
        QCOMPARE(fake.loads, 2);

        list->setCurrentIndex(mainWindow->model()->index(2));
        // An answerer with no actions, here to show that no box appears.
        ModalAnswerer answerer;
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(answerer.count(), 0);
        QCOMPARE(fake.loads, 2);
        QVERIFY(std::filesystem::exists(data->file("scans.qd.ini")));
        QVERIFY(!std::filesystem::exists(data->file("[ Add new Watcher ].qd.ini")));
    }

    // Ctrl+N is the add row's click: the editor for a new watcher, then a rebuild, from wherever the
    // focus is in the window.
    void ctrlNAddsAWatcher() {
        showWith({watcherRow("scans", dataFolderPath()), addRow()});
        mainWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mainWindow.get()));
        // Once from the list and once from the about button, so the shortcut works from either.
        for (QWidget* focus : {static_cast<QWidget*>(mainWindow->watcherList()),
                               static_cast<QWidget*>(mainWindow->aboutButton())}) {
            focus->setFocus();
            const int loads = fake.loads;
            QTest::keyClick(focus, Qt::Key_N, Qt::ControlModifier);
            // A new watcher is asked for with an empty file name.
            QCOMPARE(fake.edits.back(), std::string());
            // Rebuilds even though the fake answers Rejected.
            QCOMPARE(fake.loads, loads + 1);
        }
        QCOMPARE(fake.edits.size(), std::size_t(2));
    }

    void addRowOpensANewWatcherAndAlwaysRebuilds() {
        showWith({watcherRow("scans", dataFolderPath()), addRow()});
        // A click on the add row opens the editor for a new watcher, rebuilds, and leaves nothing
        // selected.
        QTest::mouseClick(mainWindow->watcherList()->viewport(), Qt::LeftButton, {}, centreOf(1));
        QCOMPARE(fake.edits, std::vector<std::string>{""});
        QCOMPARE(fake.loads, 2);
        QVERIFY(!mainWindow->watcherList()->selectionModel()->hasSelection());
        // A click on a watcher row opens nothing.
        QTest::mouseClick(mainWindow->watcherList()->viewport(), Qt::LeftButton, {}, centreOf(0));
        QCOMPARE(fake.edits.size(), std::size_t(1));
    }

    void doubleClickEditsTheWatcherAndRebuildsOnlyWhenSaved() {
        showWith({watcherRow("scans", dataFolderPath()), addRow()});
        // Rejected by default, so the edit does not rebuild: loads stays 1.
        mainWindow->onRowDoubleClicked(0);
        QCOMPARE(fake.edits.back(), data->file("scans.qd.ini"));
        QCOMPARE(fake.loads, 1);
        // Accepted now: the mouse double-click edits again and rebuilds.
        fake.editResult = QDialog::Accepted;
        QTest::mouseClick(mainWindow->watcherList()->viewport(), Qt::LeftButton, {}, centreOf(0));
        QTest::mouseDClick(mainWindow->watcherList()->viewport(), Qt::LeftButton, {}, centreOf(0));
        QCOMPARE(fake.edits.size(), std::size_t(2));
        QCOMPARE(fake.loads, 2);
        // Enter on a row is the keyboard's double click.
        mainWindow->watcherList()->setCurrentIndex(mainWindow->model()->index(0));
        // Return on the current row opens the editor a third time.
        QTest::keyClick(mainWindow->watcherList(), Qt::Key_Return);
        QCOMPARE(fake.edits.size(), std::size_t(3));
    }

    void aboutButtonWithCtrlOpensTheLog() {
        showWith({addRow()});
        QPushButton* about = mainWindow->aboutButton();
        QTest::mouseClick(about, Qt::LeftButton);
        QCOMPARE(fake.abouts, 1);
        QCOMPARE(fake.logs, 0);
        // Ctrl with the right button opens only the log.
        QTest::mouseClick(about, Qt::RightButton, Qt::ControlModifier);
        QCOMPARE(fake.abouts, 1);
        QCOMPARE(fake.logs, 1);
        // Ctrl with the left button opens both about and the log.
        QTest::mouseClick(about, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(fake.abouts, 2);
        QCOMPARE(fake.logs, 2);
        // And by the keyboard alone.
        mainWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mainWindow.get()));
        // Ctrl+L opens the log from the list.
        QTest::keyClick(mainWindow->watcherList(), Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(fake.logs, 3);
    }

    void closeAsksWithCancelAsDefault() {
        showWith({addRow()});
        {
            // Return takes the default Cancel: close() returns false, nothing stops, the window
            // stays.
            ModalAnswerer answerer({ModalAnswerer::key(Qt::Key_Return)});
            QVERIFY(!mainWindow->close());
            QCOMPARE(answerer.seen().at(0).text, QString("Close Quorandel?"));
            QCOMPARE(answerer.seen().at(0).defaultButton, QMessageBox::Cancel);
            QCOMPARE(fake.stops, 0);
            QVERIFY(mainWindow->isVisible());
        }
        {
            // Closing the question box also cancels.
            ModalAnswerer answerer({ModalAnswerer::close()});
            QVERIFY(!mainWindow->close());
            QCOMPARE(fake.stops, 0);
        }
        // Yes accepts the close, stops the program once and marks the window terminating.
        ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Yes)});
        QVERIFY(mainWindow->close());
        QCOMPARE(fake.stops, 1);
        QVERIFY(mainWindow->terminating());
    }

    void endOfSessionQuitsWithoutAsking() {
        showWith({addRow()});
        // No actions: no box is expected here.
        ModalAnswerer answerer;
        // Session end stops the program at once, after which close() succeeds without asking.
        mainWindow->onSessionEnding();
        QCOMPARE(fake.stops, 1);
        QVERIFY(mainWindow->close());
        QCOMPARE(answerer.count(), 0);
    }
};

} // namespace

// Returns the test as a plain QObject, so callers need not see the class inside the anonymous
// namespace.
std::unique_ptr<QObject> makeMainWindowTest() {
    return std::make_unique<MainWindowTest>();
}

} // namespace quorandel::testing

#include "MainWindowTest.moc"
