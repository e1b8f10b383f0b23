// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ui_edit/CommandTestDialogTest.h"

#include "pipeline/LauncherRunner.h"
#include "platform/linux/FileLockProbe.h"
#include "platform/linux/GioShell.h"
#include "platform/linux/PosixDirectory.h"
#include "tests/support/FakeCommandRunner.h"
#include "tests/support/LaunchCorpus.h"
#include "tests/support/ProbeLog.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tests/ui_edit/UiFixtures.h"
#include "ui/CommandTestDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace quorandel::ui {
namespace {

// Each test's dialog over a fresh folder, with a PosixDirectory for listing and a
// FakeCommandRunner that records commands. Members are built in declaration order, so directory
// and runner exist before form takes them, and the widget lookups run only once form exists;
// findChild gives null for any object name the dialog does not use.
struct TestDialog {
    testing::TempDir dir;
    platform_linux::PosixDirectory directory;
    testing::FakeCommandRunner runner;
    CommandTestDialog form{directory, runner};
    QLineEdit* commandEdit = form.findChild<QLineEdit*>("commandEdit");
    QComboBox* fileCombo = form.findChild<QComboBox*>("fileCombo");
    QPushButton* executeButton = form.findChild<QPushButton*>("executeButton");
    QPushButton* updateButton = form.findChild<QPushButton*>("updateButton");
    QPushButton* cancelButton = form.findChild<QPushButton*>("cancelButton");
    QLabel* status = form.findChild<QLabel*>("statusLabel");

    // Files picked for the masks below: "c d.TXT" has a space and an upper-case extension, and the
    // three scan files differ in case and in digit count.
    TestDialog() {
        dir.write("a.txt");
        dir.write("b.jpg");
        dir.write("c d.TXT");
        for (const char* name : {"Scan-10.scan", "scan-9.scan", "scan-1.scan"})
            dir.write(name);
    }
    QStringList files() const {
        QStringList names;
        for (int i = 0; i < fileCombo->count(); ++i)
            names << fileCombo->itemText(i);
        return names;
    }
};

} // namespace

void CommandTestDialogTest::listsTheMatchingFiles_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("status");
    // *.txt takes "c d.TXT" too, so matching the mask ignores case.
    QTest::newRow("txt") << "*.txt" << QStringList{"a.txt", "c d.TXT"} << "";
    QTest::newRow("one") << "b.*" << QStringList{"b.jpg"} << "";
    // People read 1, 9, 10 and pass over case; plain byte order would give "Scan-10.scan",
    // "scan-1.scan", "scan-9.scan", since 'S' sorts before 's'.
    QTest::newRow("sorted as people read")
        << "*.scan" << QStringList{"scan-1.scan", "scan-9.scan", "Scan-10.scan"} << "";
    QTest::newRow("none") << "*.zip" << QStringList{}
                          << "Warning: No files of type (*.zip) to use for testing.";
}

// Execute is offered only while a file is listed: without one there is nothing to run the command on.
void CommandTestDialogTest::listsTheMatchingFiles() {
    QFETCH(QString, mask);
    QFETCH(QStringList, files);
    QFETCH(QString, status);
    TestDialog t;
    // whenModal is armed before show below, which blocks until the dialog closes; the checks and
    // the Cancel click run while it is open.
    testing::whenModal(&t.form, [&] {
        QCOMPARE(t.form.windowTitle(), QString("Test Command"));
        QCOMPARE(t.files(), files);
        // -1 is what an empty QComboBox reports as its current index.
        QCOMPARE(t.fileCombo->currentIndex(), files.isEmpty() ? -1 : 0);
        QCOMPARE(t.status->text(), status);
        QCOMPARE(t.commandEdit->text(), QString("run %s"));
        QVERIFY(!t.updateButton->isEnabled());
        QCOMPARE(t.executeButton->isEnabled(), !files.isEmpty());
        QTest::mouseClick(t.executeButton, Qt::LeftButton);
        // A click on the disabled button does nothing, so in the none row the runner is never
        // called.
        QVERIFY(files.isEmpty() == t.runner.calls.empty());
        t.cancelButton->click();
    });
    QCOMPARE(t.form.show("run %s", t.dir.str(), mask.toStdString()), std::string());
}

void CommandTestDialogTest::executeRunsTheCommandOnTheChosenFile() {
    TestDialog t;
    const std::string folder = t.dir.str() + "/";
    // The fake runner fails only the exact command line registered here, so just the nosuch run
    // reports an error.
    t.runner.failures["nosuch " + folder + "a.txt"] = 2;
    testing::whenModal(&t.form, [&] {
        t.fileCombo->setCurrentIndex(t.fileCombo->findText("c d.TXT"));
        QTest::mouseClick(t.executeButton, Qt::LeftButton);
        // %s becomes the full path, and the quotes from the template keep the space in "c d.TXT"
        // inside one argument. The fake prefixes each command it records with run.
        QCOMPARE(t.runner.calls.back(), "run notepad.exe \"" + folder + "c d.TXT\"");
        QCOMPARE(t.status->text(), QString());
        QVERIFY(t.form.isVisible());
        QVERIFY(!t.updateButton->isEnabled());

        // Each run takes the command as it now stands and the file now chosen.
        t.commandEdit->setText("nosuch %s");
        t.fileCombo->setCurrentIndex(t.fileCombo->findText("a.txt"));
        QTest::mouseClick(t.executeButton, Qt::LeftButton);
        QCOMPARE(t.runner.calls.back(), "run nosuch " + folder + "a.txt");
        QCOMPARE(t.status->text(), QString("Error detected running command."));
        // %fn gives only the file name, so this run sees "echo a.txt" with no folder.
        t.commandEdit->setText("echo %fn");
        QTest::mouseClick(t.executeButton, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(t.runner.calls.back()), QString("run echo a.txt"));
        QCOMPARE(t.status->text(), QString());
        // Three clicks give three commands, and none of the runs closed the dialog.
        QCOMPARE(t.runner.calls.size(), std::size_t(3));
        t.cancelButton->click();
    });
    t.form.show("notepad.exe \"%s\"", t.dir.str(), "*.txt");
}

// Launched for real as a watcher launches: the chosen file reaches the program as one exact argument,
// whatever its name holds (even bytes that are not UTF-8 and cannot be shown as they are).
void CommandTestDialogTest::executeLaunchesLikeAWatcher() {
    // Real shell, lock probe and LauncherRunner over the system clock; the launched program is the
    // probe, whose log records the arguments each run received.
    testing::TempDir dir;
    const auto names = testing::hostileFileNames();
    for (const auto& name : names)
        dir.write(name, "x");
    platform_linux::PosixDirectory directory;
    platform_linux::GioShell shell;
    platform_linux::FileLockProbe locks;
    LauncherRunner runner(shell, locks, platform::systemClock());
    CommandTestDialog form(directory, runner);
    testing::TempDir out;
    testing::LaunchProbeOutput probe(out.str() + "/probe.log");
    std::vector<std::string> received;
    std::vector<std::string> expected;
    testing::whenModal(&form, [&] {
        auto* files = form.findChild<QComboBox*>("fileCombo");
        QCOMPARE(files->count(), int(names.size()));
        for (int i = 0; i < files->count(); ++i) {
            files->setCurrentIndex(i);
            form.findChild<QPushButton*>("executeButton")->click();
            QCOMPARE(form.findChild<QLabel*>("statusLabel")->text(), QString());
            // The probe may write its log after the click returns, so the test polls until the log
            // has an entry.
            QVERIFY(testing::waitFor([&] { return !testing::readProbeLog(probe.file()).empty(); }));
            const auto runs = testing::readProbeLog(probe.file());
            // The log is removed so that the next wait sees only the next file's run.
            std::remove(probe.file().c_str());
            // The probe's own path plus exactly one argument; a name split at spaces or quotes
            // would give more.
            QCOMPARE(runs.front().args.size(), std::size_t(2));
            received.push_back(runs.front().args[1]);
        }
        form.findChild<QPushButton*>("cancelButton")->click();
    });
    // The probe's path is quoted, and the mask * lists every hostile name.
    form.show(std::string("\"") + QUORANDEL_PROBE + "\" %s", dir.str(), "*");
    for (const auto& name : names)
        expected.push_back(dir.str() + "/" + name);
    // Both sides are sorted because the combo lists files in its own order, not the order in which
    // names were written.
    std::sort(received.begin(), received.end());
    std::sort(expected.begin(), expected.end());
    QVERIFY(received == expected);
}

void CommandTestDialogTest::answers_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("answer");
    // typed is appended to "run %s"; Update hands back the whole edited command, while Cancel
    // hands back nothing even after an edit.
    QTest::newRow("edited, Update") << " --verbose" << true << "run %s --verbose";
    QTest::newRow("edited, Cancel") << " --verbose" << false << "";
    QTest::newRow("unchanged, Cancel") << "" << false << "";
}

void CommandTestDialogTest::answers() {
    QFETCH(QString, typed);
    QFETCH(bool, update);
    QFETCH(QString, answer);
    TestDialog t;
    testing::whenModal(&t.form, [&] {
        t.commandEdit->setFocus();
        // end(false) moves the cursor to the end without selecting, so the typed text is appended
        // instead of replacing.
        t.commandEdit->end(false);
        QTest::keyClicks(t.commandEdit, typed);
        // Update is offered only once the text differs from the command given to show.
        QCOMPARE(t.updateButton->isEnabled(), !typed.isEmpty());
        QTest::mouseClick(update ? t.updateButton : t.cancelButton, Qt::LeftButton);
    });
    QCOMPARE(QString::fromStdString(t.form.show("run %s", t.dir.str(), "*.txt")), answer);

    // An edit that empties the command hands back nothing either.
    testing::whenModal(&t.form, [&] {
        // The same form is shown again with "run %s", so clearing it is a change and enables
        // Update.
        t.commandEdit->clear();
        QVERIFY(t.updateButton->isEnabled());
        t.updateButton->click();
    });
    QCOMPARE(t.form.show("run %s", t.dir.str(), "*.txt"), std::string());
}

void CommandTestDialogTest::listingErrorsComeBeforeTheDialog() {
    TestDialog t;
    // Each case must make show throw its runtime_error before the dialog appears: a missing
    // folder, an empty mask, and a mask holding a path separator.
    const struct {
        std::string folder;
        std::string mask;
        const char* error;
    } cases[] = {
        {t.dir.str() + "/missing", "*.txt", "The specified path was not found"},
        {t.dir.str(), "", "Invalid characters in search pattern"},
        {t.dir.str(), "a/b", "Invalid characters in search pattern"},
    };
    for (const auto& c : cases) {
        try {
            t.form.show("run %s", c.folder, c.mask);
            QFAIL("no error");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString(e.what()), QString(c.error));
        }
        // Checked after each throw, so an error never leaves the dialog on screen.
        QVERIFY(!t.form.isVisible());
    }
}

void CommandTestDialogTest::tabOrderAndClosing() {
    TestDialog t;
    testing::whenModal(&t.form, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&t.form));
        // Focus starts on Cancel, not on the command.
        QCOMPARE(QApplication::focusWidget(), t.cancelButton);
        t.commandEdit->setText("edited");
        t.updateButton->setFocus();
        // One full Tab cycle from Update back to Update, which pins the whole order.
        const QWidget* order[] = {t.updateButton, t.cancelButton, t.executeButton,
                                  t.commandEdit,  t.fileCombo,    t.updateButton};
        for (const QWidget* expected : order) {
            QCOMPARE(QApplication::focusWidget(), expected);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Neither Enter nor the title bar closes it.
        for (QWidget* w : {static_cast<QWidget*>(t.commandEdit), static_cast<QWidget*>(t.fileCombo)})
            QTest::keyClick(w, Qt::Key_Return);
        // close(), as from the title bar, is refused while the dialog is open.
        t.form.close();
        QVERIFY(t.form.isVisible());
        QVERIFY(t.runner.calls.empty());
        t.updateButton->click();
    });
    QCOMPARE(t.form.show("run %s", t.dir.str(), "*.txt"), std::string("edited"));
    // Esc is Cancel: nothing comes back.
    testing::whenModal(&t.form, [&] {
        t.commandEdit->setText("edited again");
        // Esc closes the dialog at once, discarding the edit.
        QTest::keyClick(t.commandEdit, Qt::Key_Escape);
        QVERIFY(!t.form.isVisible());
    });
    QCOMPARE(t.form.show("run %s", t.dir.str(), "*.txt"), std::string());
}

} // namespace quorandel::ui
