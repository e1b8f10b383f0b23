// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/LogWindow.h"

#include "ModalAnswerer.h"
#include "pipeline/DiagnosticLog.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

namespace quorandel::testing {
namespace {

// Each test gets a fresh temporary folder, a log whose clock always reads "12:00:00", and a window
// built over that log.
class LogWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<DiagnosticLog> log;
    std::unique_ptr<ui::LogWindow> logWindow;

    // Adds "entry from" up to "entry from+count-1"; append(50, 300) adds entry 300 to entry 349,
    // continuing an earlier append(300).
    void append(int count, int from = 0) {
        for (int i = from; i < from + count; ++i)
            log->add("entry " + std::to_string(i));
    }
    // Row 0 holds the newest entry, as the tests below check.
    QString line(int row) const { return logWindow->logText()->item(row)->text(); }

private slots:
    void init() {
        dir = std::make_unique<TempDir>();
        // A fixed clock makes every line read "12:00:00: entry N", so lines can be compared
        // exactly.
        log = std::make_unique<DiagnosticLog>([] { return std::string("12:00:00"); });
        log->setDataFolder(dir->str());
        log->setWindowExists(true);
        logWindow = std::make_unique<ui::LogWindow>(*log);
    }
    // Destroyed in reverse order of creation: the window before the log it was built on, the
    // folder last.
    void cleanup() {
        logWindow.reset();
        log.reset();
        dir.reset();
    }

    void showListsTheNewestEntriesFirst_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("lines");
        QTest::newRow("five") << 5 << 5;
        // 300 entries open as only 201 lines, so a show takes just the newest part of a long log.
        QTest::newRow("three hundred") << 300 << 201;
    }
    void showListsTheNewestEntriesFirst() {
        QFETCH(int, entries);
        QFETCH(int, lines);
        append(entries);
        logWindow->show();
        QCOMPARE(logWindow->windowTitle(), QString("Debug Window"));
        QCOMPARE(logWindow->logText()->count(), lines);
        QCOMPARE(line(0), QString("12:00:00: entry %1").arg(entries - 1));
    }

    // During a burst the newest entry stays in view; a user who scrolled away keeps what they read.
    void theWindowFollowsTheNewestEntryUnlessScrolledAway() {
        logWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(logWindow.get()));
        QListWidget* list = logWindow->logText();
        // The item at viewport point (3, 3) is the topmost visible line.
        const auto topLine = [list] { return list->itemAt(3, 3)->text(); };
        append(300);
        QCOMPARE(topLine(), QString("12:00:00: entry 299"));
        // Rows run newest first, so row 100 holds entry 199.
        list->scrollToItem(list->item(100), QAbstractItemView::PositionAtTop);
        const QString reading = topLine();
        append(50, 300);
        // 50 entries arrive above, yet the same line stays at the top of the view.
        QCOMPARE(topLine(), reading);
        // Back at the top, it follows again.
        list->scrollToTop();
        append(5, 350);
        QCOMPARE(topLine(), QString("12:00:00: entry 354"));
    }

    void visibleWindowTakesNewEntriesUpToItsLimit() {
        logWindow->show();
        // 1100 entries while visible: the count stops at MaxLines and row 0 is still the newest.
        append(1100);
        QCOMPARE(logWindow->logText()->count(), ui::LogWindow::MaxLines);
        QCOMPARE(line(0), QString("12:00:00: entry 1099"));
        // Hidden, it is left alone; the next show fills it afresh.
        logWindow->hide();
        append(2, 1100);
        // While hidden the list keeps entry 1099 on top although 1101 exists.
        QCOMPARE(line(0), QString("12:00:00: entry 1099"));
        logWindow->show();
        // Showing again refills from the log: entry 1101 on top and ShownOnOpen lines.
        QCOMPARE(line(0), QString("12:00:00: entry 1101"));
        QCOMPARE(logWindow->logText()->count(), ui::LogWindow::ShownOnOpen);
    }

    void copyTakesTheWholeLog() {
        append(300);
        logWindow->show();
        QTest::mouseClick(logWindow->copyButton(), Qt::LeftButton);
        // The clipboard gets the log's whole text, not just the 201 shown lines; 300 CRLF pairs
        // means one per entry, the last included.
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(log->text()));
        QCOMPARE(QGuiApplication::clipboard()->text().count("\r\n"), 300);
    }

    void saveWritesDebugTxtAndSaysSo() {
        append(3);
        logWindow->show();
        {
            // The braces limit this answerer to the first save; the second save gets its own.
            ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Ok)});
            QTest::mouseClick(logWindow->saveButton(), Qt::LeftButton);
            QCOMPARE(answerer.seen().at(0).text, QString("Debug.txt Created"));
        }
        QVERIFY(std::filesystem::exists(dir->path() / "Debug.txt"));
        ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Ok)});
        QTest::mouseClick(logWindow->saveButton(), Qt::LeftButton);
        // The second save moves the first Debug.txt aside as Debug.txt.bak1.
        QVERIFY(std::filesystem::exists(dir->path() / "Debug.txt.bak1"));
    }

    void saveThatCannotMoveTheOldFileAsideFailsAndKeepsIt() {
        // A data folder so deep that Debug.txt still fits in a path but its backup name does not.
        std::string folder = dir->str();
        // "/Debug.txt" is 10 characters, so the folder grows to 4084; each step adds a slash and
        // up to 200 'd's, and room leaves space for that slash, so the last step lands exactly on
        // 4084.
        const std::size_t wanted = 4094 - std::string("/Debug.txt").size();
        while (folder.size() < wanted) {
            const std::size_t room = wanted - folder.size() - 1;
            folder += "/" + std::string(std::min<std::size_t>(room, 200), 'd');
        }
        std::filesystem::create_directories(folder);
        const std::string old = folder + "/Debug.txt";
        // Confirms the path length came out exact before relying on it.
        QCOMPARE(old.size(), std::size_t(4094));
        std::ofstream(old) << "old";
        log->setDataFolder(folder);
        logWindow->show();
        ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Ok)});
        QTest::mouseClick(logWindow->saveButton(), Qt::LeftButton);
        // The message names the .bak1 it could not make; QVERIFY2 prints the message on failure.
        QVERIFY2(answerer.seen().at(0).text.contains(".bak1"), qPrintable(answerer.seen().at(0).text));
        std::ifstream in(old);
        std::string content;
        std::getline(in, content);
        // The old file still holds "old": a failed move-aside leaves it untouched.
        QCOMPARE(QString::fromStdString(content), QString("old"));
    }

    void tabOrderIsCopySaveList() {
        logWindow->show();
        // Focus and Tab only take effect in an active window, hence the wait.
        QVERIFY(QTest::qWaitForWindowActive(logWindow.get()));
        logWindow->copyButton()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(logWindow->saveButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(logWindow->logText()));
    }
};

} // namespace

// Returns the test as a plain QObject, so callers need not see the class inside the anonymous
// namespace.
std::unique_ptr<QObject> makeLogWindowTest() {
    return std::make_unique<LogWindowTest>();
}

} // namespace quorandel::testing

#include "LogWindowTest.moc"
