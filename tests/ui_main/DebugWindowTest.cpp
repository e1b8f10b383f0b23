/*
 * Tests the log window over a DiagnosticLog whose clock always returns "12:00:00" and whose data
 * folder is a fresh temporary directory. init builds the directory, the log and the window in that
 * order, and cleanup destroys them in reverse, since the window is built on the log. The tests
 * fill the log through append, then check which lines are listed, copying, saving with a backup,
 * and tab order.
 */
#include "ModalAnswerer.h"
#include "pipeline/DiagnosticLog.h"
#include "tests/support/TempDir.h"
#include "ui/LogWindow.h"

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

class DebugWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<DiagnosticLog> log;
    std::unique_ptr<ui::LogWindow> frmDebug;

    // Adds count entries named "entry <i>" for i from from upward, so the newest is "entry
    // <from+count-1>".
    void append(int count, int from = 0) {
        for (int i = from; i < from + count; ++i)
            log->add("entry " + std::to_string(i));
    }
    QString line(int row) const { return frmDebug->Memo1()->item(row)->text(); }

private slots:
    void init() {
        dir = std::make_unique<TempDir>();
        // A fixed clock makes every listed line start with "12:00:00: ".
        log = std::make_unique<DiagnosticLog>([] { return std::string("12:00:00"); });
        log->setDataFolder(dir->str());
        log->setWindowExists(true);
        frmDebug = std::make_unique<ui::LogWindow>(*log);
    }
    void cleanup() {
        frmDebug.reset();
        log.reset();
        dir.reset();
    }

    void showListsTheNewestEntriesFirst_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("lines");
        QTest::newRow("five") << 5 << 5;
        // Five entries all show, but three hundred show only 201, so opening lists a capped number
        // of lines.
        QTest::newRow("three hundred") << 300 << 201;
    }
    void showListsTheNewestEntriesFirst() {
        QFETCH(int, entries);
        QFETCH(int, lines);
        append(entries);
        frmDebug->show();
        QCOMPARE(frmDebug->windowTitle(), QString("Debug Window"));
        QCOMPARE(frmDebug->Memo1()->count(), lines);
        QCOMPARE(line(0), QString("12:00:00: entry %1").arg(entries - 1));
    }

    void visibleWindowTakesNewEntriesUpToItsLimit() {
        frmDebug->show();
        append(1100);
        // While the window is visible, 1100 appended entries stop growing the list at MaxLines,
        // with the newest on top.
        QCOMPARE(frmDebug->Memo1()->count(), ui::LogWindow::MaxLines);
        QCOMPARE(line(0), QString("12:00:00: entry 1099"));
        // Hidden, it is left alone; the next show fills it afresh.
        frmDebug->hide();
        append(2, 1100);
        QCOMPARE(line(0), QString("12:00:00: entry 1099"));
        frmDebug->show();
        // Reopening relists from the log, so the two entries added while hidden appear and the
        // count drops to ShownOnOpen.
        QCOMPARE(line(0), QString("12:00:00: entry 1101"));
        QCOMPARE(frmDebug->Memo1()->count(), ui::LogWindow::ShownOnOpen);
    }

    void copyTakesTheWholeLog() {
        append(300);
        frmDebug->show();
        QTest::mouseClick(frmDebug->Button1(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(log->text()));
        // One "\r\n" per entry: the copied log ends each of the 300 lines with it.
        QCOMPARE(QGuiApplication::clipboard()->text().count("\r\n"), 300);
    }

    void saveWritesDebugTxtAndSaysSo() {
        append(3);
        frmDebug->show();
        {
            // Scoped so that this answerer is gone before the second save sets up its own.
            ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Ok)});
            QTest::mouseClick(frmDebug->Button2(), Qt::LeftButton);
            QCOMPARE(answerer.seen().at(0).text, QString("Debug.txt Created"));
        }
        QVERIFY(std::filesystem::exists(dir->path() / "Debug.txt"));
        ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Ok)});
        QTest::mouseClick(frmDebug->Button2(), Qt::LeftButton);
        // The second save leaves a Debug.txt.bak1 beside the new file.
        QVERIFY(std::filesystem::exists(dir->path() / "Debug.txt.bak1"));
    }

    void saveThatCannotMoveTheOldFileAsideFailsAndKeepsIt() {
        // A data folder so deep that Debug.txt still fits in a path but its backup name does not.
        std::string folder = dir->str();
        // The folder gets 4094 - 10 = 4084 characters. Each step adds "/" plus up to 200 'd's, and
        // room leaves space for the slash, so the loop ends at exactly 4084. Linux allows paths of
        // 4095 characters plus NUL, so the 4094-character Debug.txt fits but Debug.txt.bak1, at
        // 4099, cannot be named.
        const std::size_t wanted = 4094 - std::string("/Debug.txt").size();
        while (folder.size() < wanted) {
            const std::size_t room = wanted - folder.size() - 1;
            folder += "/" + std::string(std::min<std::size_t>(room, 200), 'd');
        }
        std::filesystem::create_directories(folder);
        const std::string old = folder + "/Debug.txt";
        QCOMPARE(old.size(), std::size_t(4094));
        std::ofstream(old) << "old";
        log->setDataFolder(folder);
        frmDebug->show();
        ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Ok)});
        QTest::mouseClick(frmDebug->Button2(), Qt::LeftButton);
        // The failure message names the .bak1 path, and the old Debug.txt must still read "old".
        QVERIFY2(answerer.seen().at(0).text.contains(".bak1"), qPrintable(answerer.seen().at(0).text));
        std::ifstream in(old);
        std::string content;
        std::getline(in, content);
        QCOMPARE(QString::fromStdString(content), QString("old"));
    }

    void tabOrderIsCopySaveList() {
        frmDebug->show();
        QVERIFY(QTest::qWaitForWindowActive(frmDebug.get()));
        // Focus starts on the copy button; Tab must then reach save, and then the list.
        frmDebug->Button1()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frmDebug->Button2()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(frmDebug->Memo1()));
    }
};

} // namespace

std::unique_ptr<QObject> makeDebugWindowTest() {
    return std::make_unique<DebugWindowTest>();
}

} // namespace quorandel::testing

#include "DebugWindowTest.moc"
