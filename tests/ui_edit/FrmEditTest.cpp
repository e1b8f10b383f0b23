/*
 * Drives the watcher editor dialog through Qt Test. Each test builds an Editor that owns a
 * temporary data folder, settings, the file-types and command-test dialogs, and the form, with the
 * form's child controls looked up by object name. The form's show runs modally, so a test first
 * registers a callback with testing::whenModal. Only then does it call show, with a watcher file
 * or an empty path for a new watcher. The callback acts on the open form and ends it with Button2,
 * Save or an accelerator. Nested dialogs and message boxes are handled the same way: their handler
 * is registered before the click that opens them. Saved results are read back with readFile and
 * compared with definitionText output.
 */
#include "tests/ui_edit/FrmEditTest.h"

#include "config/Settings.h"
#include "platform/linux/GioFileTypes.h"
#include "platform/linux/PosixDirectory.h"
#include "shell/ExamplesMenu.h"
#include "tests/support/ConfigDataFolder.h"
#include "tests/support/DefinitionText.h"
#include "tests/support/FakeCommandRunner.h"
#include "tests/support/TempDir.h"
#include "tests/ui_edit/UiFixtures.h"
#include "ui/CommandTestDialog.h"
#include "ui/FileTypesDialog.h"
#include "ui/WatcherEditor.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>

namespace quorandel::ui {
namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    // Opened in binary, so the bytes compare exactly with the text that definitionText builds.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Collects item texts in index order, so a comparison checks both the entries and their order.
QStringList comboItems(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The menu as a user reads it: separators as "-", submenus with their items in brackets.
QStringList menuTexts(const QMenu* menu) {
    // Recursion flattens each submenu into one entry, e.g. a submenu "Insert" holding "a" and "b"
    // becomes "Insert [a | b]", so a whole menu compares as one flat list.
    QStringList texts;
    for (const QAction* item : menu->actions()) {
        if (item->isSeparator())
            texts << "-";
        else if (item->menu() != nullptr)
            texts << item->text() + " [" + menuTexts(item->menu()).join(" | ") + "]";
        else
            texts << item->text();
    }
    return texts;
}

// Depth-first search by exact text that returns the first match, including items inside submenus,
// and nullptr when nothing matches. Texts compare as stored, so an item shown with a doubled
// ampersand must be looked up as "Save && Share".
QAction* findItem(const QMenu* menu, const QString& text) {
    for (QAction* item : menu->actions()) {
        if (item->text() == text)
            return item;
        // A submenu's own item is checked by its text before its children are searched.
        if (item->menu() != nullptr)
            if (QAction* inner = findItem(item->menu(), text))
                return inner;
    }
    return nullptr;
}

// Accepts focus held by a child of the control as well as by the control itself, so compound
// controls such as an editable combo box still count as focused.
bool hasFocus(const QWidget* control) {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == control || control->isAncestorOf(focus));
}

// Everything the editor needs, on a temporary data folder and the fixture desktop.
struct Editor {
    // Temporary folder where the settings file and the watcher files are written and read back.
    testing::ConfigDataFolder data;
    // Temporary folder whose path the tests use as the watched folder in definitions.
    testing::TempDir watched;
    Settings settings;
    platform_linux::GioFileTypes types;
    platform_linux::PosixDirectory directory;
    testing::FakeCommandRunner runner;
    // Members are built in declaration order, so types, directory and runner exist before the two
    // dialogs, and both dialogs and settings exist before form takes them by reference.
    FileTypesDialog fileTypes{types};
    CommandTestDialog test{directory, runner};
    WatcherEditor form;
    // Looked up after form is built; a name the form does not use leaves a null pointer.
    QComboBox* cbxEvent = form.findChild<QComboBox*>("cbxEvent");
    QComboBox* cbxType = form.findChild<QComboBox*>("cbxType");
    QLineEdit* txtFolder = form.findChild<QLineEdit*>("txtFolder");
    QComboBox* cbxAction = form.findChild<QComboBox*>("cbxAction");
    QLineEdit* txtCommand = form.findChild<QLineEdit*>("txtCommand");
    QToolButton* btnFileType = form.findChild<QToolButton*>("btnFileType");
    QToolButton* btnBrowse = form.findChild<QToolButton*>("btnBrowse");
    QToolButton* btnTest = form.findChild<QToolButton*>("btnTest");
    QToolButton* btnExamples = form.findChild<QToolButton*>("btnExamples");
    QPushButton* btnSave = form.findChild<QPushButton*>("btnSave");
    QPushButton* Button2 = form.findChild<QPushButton*>("Button2");
    QMenu* pmExamples = form.findChild<QMenu*>("pmExamples");

    // The dropdown string is written into the settings file before Settings is built on its path.
    // For example, "*.txt|*.*" is expected to give the mask items "*.txt" and "*.*". An empty
    // dropdown writes no file.
    explicit Editor(const std::string& dropdown = {})
        : settings(withDropdown(data, dropdown)), form(settings, fileTypes, test) {}

    // Static because it runs in the member initializer list, before the object is complete; data
    // is declared first, so it already exists here.
    static std::string withDropdown(const testing::ConfigDataFolder& data, const std::string& dropdown) {
        const std::string path = data.file("quorandel.ini");
        if (!dropdown.empty())
            std::ofstream(path) << "[UI_SETTINGS]\nDROPDOWN_FILE_TYPES=" << dropdown << "\n";
        return path;
    }
    // A watcher's file in the data folder.
    std::string watcher(const std::string& caption, const std::string& text) const {
        // The file is named from the caption plus ".qd.ini", e.g. "Photos-1" gives
        // Photos-1.qd.ini, and the form then shows that caption in its title.
        const std::string file = data.file(caption + ".qd.ini");
        std::ofstream(file) << text;
        return file;
    }
    // Clears the control first so the keystrokes replace its text, then types each character so
    // the form's text-change handlers run as they would for a user.
    void type(QWidget* control, const QString& text) {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->clear();
        // On an editable combo only the edit text is cleared; the item list stays.
        if (auto* combo = qobject_cast<QComboBox*>(control))
            combo->clearEditText();
        QTest::keyClicks(control, text);
    }
    void openExamples() {
        // The tool button is expected to open the menu without blocking, so its visibility can be
        // checked right after the click.
        QTest::mouseClick(btnExamples, Qt::LeftButton);
        // On failure QVERIFY records the failure and returns from this helper only; the calling
        // test carries on.
        QVERIFY(pmExamples->isVisible());
        // Hidden so later keys and clicks go to the form; the menu's actions can still be
        // triggered directly.
        pmExamples->hide();
    }
};

} // namespace

// A new watcher starts from the defaults, whatever was opened or loaded before.
void FrmEditTest::opensFreshForANewWatcher() {
    // The dropdown list puts "*.txt" first, which is the mask a new watcher is expected to start
    // with.
    Editor e("*.txt|*.*");
    e.settings.loadAndComplete();
    const auto file =
        e.watcher("Photos-1", testing::definitionText(e.watched.str(), "*.jpg", 1, 1, "run %s"));
    // This first show opens a saved watcher so that its values are on the form before the new one
    // opens.
    testing::whenModal(&e.form, [&] {
        QCOMPARE(e.cbxEvent->currentText(), QString("Changed Files"));
        e.Button2->click();
    });
    e.form.show(file);
    // A separate definition loaded from the same file must not carry over into the editor's next
    // show.
    WatcherDefinition background;
    background.load(file);

    // A new watcher shows no caption in the title. Save is off because there is no folder or
    // command. Test is on because an empty command is not a verb.
    testing::whenModal(&e.form, [&] {
        QCOMPARE(e.form.windowTitle(), QString("Edit Action"));
        QCOMPARE(e.cbxEvent->currentText(), QString("New Files"));
        QCOMPARE(comboItems(e.cbxType), QStringList({"*.txt", "*.*"}));
        QCOMPARE(e.cbxType->currentText(), QString("*.txt"));
        QCOMPARE(e.txtFolder->text(), QString());
        QCOMPARE(e.cbxAction->currentText(), QString("run for each file  (recommended)"));
        QCOMPARE(e.txtCommand->text(), QString());
        QVERIFY(!e.btnSave->isEnabled());
        QVERIFY(e.btnTest->isEnabled());
        e.Button2->click();
    });
    // An empty path opens a new watcher; Button2 ends it, so show returns Rejected.
    QCOMPARE(e.form.show(""), int(QDialog::Rejected));

    // A watcher's file without a mask shows the mask its watcher runs with, not the list's first.
    const auto partial = e.watcher("Partial-1", "[FolderInfo]\ntxtFolder=" + e.watched.str() + "\n");
    testing::whenModal(&e.form, [&] {
        QCOMPARE(e.cbxType->currentText(), QString("*.*"));
        // A file without an event key shows the same event kind as a new watcher.
        QCOMPARE(e.cbxEvent->currentText(), QString("New Files"));
        e.Button2->click();
    });
    e.form.show(partial);
}

void FrmEditTest::opensAWatcherWithItsValues() {
    Editor e;
    // The command is stored wrapped in an extra pair of double quotes. The form is expected to
    // show it with that outer pair removed: ""convert" %s "%fp"" appears as "convert" %s "%fp".
    const auto file = e.watcher(
        "Photos-1", testing::definitionText(e.watched.str(), "*.jp*g", 2, 1, "\"\"convert\" %s \"%fp\"\""));
    const auto verbs =
        e.watcher("Verbs-1", testing::definitionText(e.watched.str(), ".txt", 7, 0, "explorer: (open)"));
    testing::whenModal(&e.form, [&] {
        // The caption taken from the file name follows the title in brackets, after four spaces.
        QCOMPARE(e.form.windowTitle(), QString("Edit Action    [Photos-1]"));
        QCOMPARE(e.cbxEvent->currentText(), QString("New or Changed Files"));
        QCOMPARE(e.cbxType->currentText(), QString("*.jp*g"));
        // With no dropdown setting written, the list is expected to hold exactly these five masks,
        // including the file's own "*.jp*g", in this order.
        QCOMPARE(comboItems(e.cbxType), QStringList({"*.*", "*.jp*g", "*.txt", "*.exe", "*.zip"}));
        QCOMPARE(e.txtFolder->text(), QString::fromStdString(e.watched.str()));
        QCOMPARE(e.cbxAction->currentText(), QString("run once using all filenames as a parameter"));
        QCOMPARE(e.txtCommand->text(), QString("\"convert\" %s \"%fp\""));
        QVERIFY(e.btnSave->isEnabled());
        QVERIFY(e.btnTest->isEnabled());
        e.Button2->click();
    });
    e.form.show(file);
    // An event kind out of range selects none; a verb command cannot be tested.
    testing::whenModal(&e.form, [&] {
        QCOMPARE(e.cbxEvent->currentIndex(), -1);
        // A mask without a leading "*" is shown as stored.
        QCOMPARE(e.cbxType->currentText(), QString(".txt"));
        QVERIFY(!e.btnTest->isEnabled());
        e.Button2->click();
    });
    e.form.show(verbs);
}

void FrmEditTest::tabOrderAndNoFocusOnSpeedButtons() {
    Editor e;
    const auto file = e.watcher("Tab-1", testing::definitionText(e.watched.str(), "*.*", 0, 0, "run %s"));
    testing::whenModal(&e.form, [&] {
        // Focus checks need the window to be active; until then focusWidget may be null.
        QVERIFY(QTest::qWaitForWindowActive(&e.form));
        // The list ends with cbxEvent again to prove that Tab wraps from Button2 back to the first
        // control. Each step asserts where focus is, then presses Tab on whichever widget holds
        // it.
        const QWidget* order[] = {e.cbxEvent,   e.cbxType, e.txtFolder, e.cbxAction,
                                  e.txtCommand, e.btnSave, e.Button2,   e.cbxEvent};
        for (const QWidget* expected : order) {
            QVERIFY2(hasFocus(expected), qPrintable(expected->objectName()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // The four tool buttons take no focus, which is why none of them appears in the tab cycle.
        for (const QToolButton* button : {e.btnFileType, e.btnBrowse, e.btnTest, e.btnExamples})
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        // Controls without a label rely on these tooltips.
        QCOMPARE(e.cbxType->toolTip(), QString("File Type Mask"));
        QCOMPARE(e.btnFileType->toolTip(), QString("Desktop File Types"));
        QCOMPARE(e.txtFolder->toolTip(), QString("Folder"));
        QCOMPARE(e.btnBrowse->toolTip(), QString("Browse"));
        QCOMPARE(e.btnTest->toolTip(), QString("Test Command"));
        QCOMPARE(e.btnExamples->toolTip(), QString("Examples"));
        e.Button2->click();
    });
    e.form.show(file);
}

void FrmEditTest::saveIsOfferedOnlyForAWatcherThatCanWork_data() {
    // The folder column is appended to the temporary folder's path. "" means the folder itself,
    // "/missing" a child that does not exist, and "/file.txt" the file the test writes.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("canSave");
    QTest::newRow("all there") << ""
                               << "*.txt"
                               << "run %s" << true;
    // A verb command with a mask that has no wildcard still counts as a watcher that can work.
    QTest::newRow("verb command") << ""
                                  << ".txt"
                                  << "Explorer: (open)" << true;
    QTest::newRow("missing folder") << "/missing"
                                    << "*.txt"
                                    << "run %s" << false;
    QTest::newRow("a file, not a folder") << "/file.txt"
                                          << "*.txt"
                                          << "run %s" << false;
    QTest::newRow("no mask") << ""
                             << ""
                             << "run %s" << false;
    QTest::newRow("no command") << ""
                                << "*.txt"
                                << "" << false;
    // A command made only of spaces counts as no command.
    QTest::newRow("blank command") << ""
                                   << "*.txt"
                                   << "   " << false;
}

// The folder, the mask and the command each decide at once, as they are typed.
void FrmEditTest::saveIsOfferedOnlyForAWatcherThatCanWork() {
    QFETCH(QString, folder);
    QFETCH(QString, mask);
    QFETCH(QString, command);
    QFETCH(bool, canSave);
    Editor e;
    // Creates file.txt so that the "a file, not a folder" row points at something that exists but
    // is not a directory.
    e.watched.write("file.txt");
    const QString base = QString::fromStdString(e.watched.str());
    testing::whenModal(&e.form, [&] {
        // Starts from a state where Save is enabled, so each row proves that its one changed field
        // alone decides the result.
        e.type(e.txtFolder, base);
        e.type(e.cbxType, "*.txt");
        e.type(e.txtCommand, "run %s");
        QVERIFY(e.btnSave->isEnabled());
        // Retyping every field, even an unchanged one, makes each field's check run again.
        e.type(e.txtFolder, base + folder);
        e.type(e.cbxType, mask);
        e.type(e.txtCommand, command);
        QCOMPARE(e.btnSave->isEnabled(), canSave);
        if (!canSave) {
            // Clicking a disabled Save writes nothing.
            QTest::mouseClick(e.btnSave, Qt::LeftButton);
            QVERIFY(e.form.isVisible());
        }
        e.Button2->click();
    });
    // Button2 ends the form without a save, so show returns Rejected.
    QCOMPARE(e.form.show(""), int(QDialog::Rejected));
}

void FrmEditTest::testIsOfferedForCommandLinesOnly_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("canTest");
    QTest::newRow("command line") << "run %s" << true;
    // An empty command is not a verb, so Test stays on.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("verb") << "Explorer: (open)" << false;
    // The verb prefix matches regardless of case.
    QTest::newRow("verb, lower case") << "explorer: (print)" << false;
    // Without the space after the colon the text is not taken as a verb, so Test is offered.
    QTest::newRow("not quite a verb") << "Explorer:(open)" << true;
}

void FrmEditTest::testIsOfferedForCommandLinesOnly() {
    QFETCH(QString, command);
    QFETCH(bool, canTest);
    Editor e;
    testing::whenModal(&e.form, [&] {
        e.type(e.txtCommand, command);
        QCOMPARE(e.btnTest->isEnabled(), canTest);
        e.Button2->click();
    });
    e.form.show("");
}

void FrmEditTest::savesWithAltSAndNothingElseCloses() {
    Editor e;
    // The subfolder's name is expected to give the saved watcher its caption, Incoming-1, checked
    // at the end.
    const fs::path folder = e.watched.path() / "Incoming";
    fs::create_directory(folder);
    testing::whenModal(&e.form, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&e.form));
        // The keyboard alone, in tab order: event kind, mask, folder, run mode, command.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Two Tabs pass over the mask, which keeps "*.*", and reach the folder.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(folder.string()));
        // Two more Tabs pass over the run mode, which stays at 0, and reach the command.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), "touch %s.done");
        // None of Return, Enter or Escape may end the form; only the Save accelerator below may.
        for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(QApplication::focusWidget(), key);
        // A close request is also expected to leave the form open.
        e.form.close();
        QVERIFY(e.form.isVisible());
        // An accelerator presses its button for a moment before it clicks.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        // Waits up to 30 seconds for the delayed click to save and close the form.
        QTRY_VERIFY_WITH_TIMEOUT(!e.form.isVisible(), 30000);
    });
    QCOMPARE(e.form.show(""), int(QDialog::Accepted));
    // The file named after the folder must hold exactly the values typed in.
    QCOMPARE(readFile(e.data.file("Incoming-1.qd.ini")),
             testing::definitionText(folder.string(), "*.*", 2, 0, "touch %s.done"));
}

void FrmEditTest::cancelWritesNothing() {
    Editor e;
    const std::string text = testing::definitionText(e.watched.str(), "*.*", 0, 0, "run %s");
    const auto file = e.watcher("Keep-1", text);
    testing::whenModal(&e.form, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&e.form));
        // Both a typed change and a changed event kind must stay out of the file.
        e.type(e.txtCommand, "changed %s");
        e.cbxEvent->setCurrentIndex(1);
        // Alt+C closes without saving, so show returns Rejected and the file is unchanged.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!e.form.isVisible(), 30000);
    });
    QCOMPARE(e.form.show(file), int(QDialog::Rejected));
    QCOMPARE(readFile(file), text);
    // The data folder still holds Keep-1.qd.ini, so the check on the next line looks at a folder
    // that exists and is not empty.
    QCOMPARE(fs::directory_iterator(e.data.dir().path()) != fs::directory_iterator(), true);
    // Cancel must not create a second file for the same caption.
    QVERIFY(!fs::exists(e.data.file("Keep-2.qd.ini")));
}

// The registry and the dispatch load definitions while the editor is open; Save still writes the
// watcher being edited, to its own file.
void FrmEditTest::loadsElsewhereLeaveTheEditAlone() {
    Editor e;
    testing::TempDir other;
    const auto edited =
        e.watcher("Mine-1", testing::definitionText(e.watched.str(), "*.txt", 0, 0, "mine %s"));
    const std::string otherText = testing::definitionText(other.str(), "*.jpg", 1, 1, "theirs %s");
    const auto elsewhere = e.watcher("Theirs-1", otherText);
    testing::whenModal(&e.form, [&] {
        // Another watcher's definition is loaded and saved while the form is modal.
        WatcherDefinition dispatch;
        dispatch.load(elsewhere);
        dispatch.setEnabledAndSave(true);
        // The form still shows its own folder after that load.
        QCOMPARE(e.txtFolder->text(), QString::fromStdString(e.watched.str()));
        e.type(e.txtCommand, "mine --again %s");
        e.btnSave->click();
    });
    QCOMPARE(e.form.show(edited), int(QDialog::Accepted));
    QCOMPARE(readFile(edited), testing::definitionText(e.watched.str(), "*.txt", 0, 0, "mine --again %s"));
    // Saving the edit must leave the other watcher's file byte for byte as it was.
    QCOMPARE(readFile(elsewhere), otherText);
}

void FrmEditTest::aRefusedWriteKeepsTheEditorOpen() {
    Editor e;
    // The data folder is pointed at a subfolder that does not exist, so writing a watcher there
    // fails.
    const std::string missing = e.data.dir().str() + "/gone/";
    setDataFolderPath(missing);
    QString error;
    testing::whenModal(&e.form, [&] {
        e.type(e.txtFolder, QString::fromStdString(e.watched.str()));
        e.type(e.txtCommand, "run %s");
        // The handler is registered before Save so it answers the message box that opens modally
        // inside the click, and it keeps the box's text for the check below.
        testing::whenModalWidget([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                                 [&](QWidget* w) {
                                     auto* box = static_cast<QMessageBox*>(w);
                                     error = box->text();
                                     box->button(QMessageBox::Ok)->click();
                                 });
        e.btnSave->click();
        // After the refused write the editor must stay open with its values.
        QVERIFY(e.form.isVisible());
        e.Button2->click();
    });
    QCOMPARE(e.form.show(""), int(QDialog::Rejected));
    // The message is expected to start with "Unable to write to " followed by the data folder
    // path.
    QVERIFY2(error.startsWith("Unable to write to " + QString::fromStdString(missing)), qPrintable(error));
}

void FrmEditTest::examplesMenuOffersTheVerbsOfTheMaskType_data() {
    // These fixed items always follow any verbs: the meta-variable submenu, then the fixed example
    // commands.
    const QStringList fixed{
        "-",
        "Insert Meta-Variable [full filename (%s) | file's path (%fp) | filename no path (%fn)]",
        "-",
        "Make Read-only",
        "Open with Text Editor",
        "Run File",
        "Echo at command line"};
    // "&" is shown as it is, not taken as an accelerator mark.
    const QStringList verbs{"Explorer: (open)", "Explorer: (Probe Other)", "Explorer: (Save && Share)",
                            "Explorer: (Probe Viewer: Edit)",
                            "Explorer Code [open | Probe Other | Save && Share | Probe Viewer: Edit]"};
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QStringList>("menu");
    // "*.qtest" and ".qtest" name the same desktop type, so both list its verbs before the fixed
    // items.
    QTest::newRow("*.qtest") << "*.qtest" << verbs + fixed;
    QTest::newRow(".qtest") << ".qtest" << verbs + fixed;
    QTest::newRow("no verbs") << "*.qnote" << fixed;
    QTest::newRow("unknown type") << "*.nothing" << fixed;
    QTest::newRow("all files") << "*.*" << fixed;
    // Wildcards after the dot do not name a single type, so no verbs are offered.
    QTest::newRow("wild cards after the dot") << "*.qt*" << fixed;
    QTest::newRow("empty mask") << "" << fixed;
}

// Built afresh at every press: pressing twice leaves one set of verbs.
void FrmEditTest::examplesMenuOffersTheVerbsOfTheMaskType() {
    QFETCH(QString, mask);
    QFETCH(QStringList, menu);
    Editor e;
    testing::whenModal(&e.form, [&] {
        e.type(e.cbxType, mask);
        e.openExamples();
        e.openExamples();
        // Pressing twice must still give a single set of verbs, compared as flattened text.
        QCOMPARE(menuTexts(e.pmExamples), menu);
        e.Button2->click();
    });
    e.form.show("");
}

void FrmEditTest::examplesMenuItemsSetTheCommand() {
    Editor e;
    // The probe's path comes from the fixture desktop and is the start of the registered command
    // line checked below.
    const std::string probe = testing::fixtureProbe();
    testing::whenModal(&e.form, [&] {
        e.type(e.cbxType, "*.qtest");
        // Sets a run mode other than the first to show which items keep it and which reset it.
        e.cbxAction->setCurrentIndex(1);
        e.openExamples();

        // A registered command line, made ready for the meta-variables; the run mode stays.
        findItem(e.pmExamples, "Probe Viewer: Edit")->trigger();
        // The expected text is the probe path followed by its arguments, with %s where the file
        // goes.
        QCOMPARE(e.txtCommand->text(), QString::fromStdString(probe + " edit --file=%s"));
        QCOMPARE(e.cbxAction->currentIndex(), 1);
        QVERIFY(e.btnTest->isEnabled());

        // A verb runs per file; the verb is the item's own, "&" included.
        findItem(e.pmExamples, "Explorer: (Save && Share)")->trigger();
        // The command gets a single "&", the verb's own text, while the menu shows it doubled.
        QCOMPARE(e.txtCommand->text(), QString("Explorer: (Save & Share)"));
        QCOMPARE(e.cbxAction->currentIndex(), 0);
        QVERIFY(!e.btnTest->isEnabled());

        // Sets the run mode again to show that the fixed examples leave it alone.
        e.cbxAction->setCurrentIndex(1);
        for (const auto& example : fixedExampleCommands()) {
            QAction* item = findItem(e.pmExamples, QString::fromStdString(example.caption));
            // Each fixed example shows its command as its tooltip and puts that same text in the
            // command box.
            QCOMPARE(item->toolTip(), QString::fromStdString(example.command));
            item->trigger();
            QCOMPARE(e.txtCommand->text(), QString::fromStdString(example.command));
        }
        QCOMPARE(e.cbxAction->currentIndex(), 1);
        QVERIFY(e.btnTest->isEnabled());
        e.Button2->click();
    });
    e.form.show("");
}

void FrmEditTest::metaVariables_data() {
    QTest::addColumn<bool>("focusInCommand");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("selectFrom");
    QTest::addColumn<int>("selectLength");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("result");
    // Each variable is inserted in double quotes. When focus is elsewhere, a caret at 0 appends,
    // so "notepad.exe" becomes notepad.exe"%fp". Any other caret position inserts at the caret.
    QTest::newRow("elsewhere, caret at 0: appended")
        << false << "notepad.exe" << 0 << 0 << "file's path (%fp)"
        << "notepad.exe\"%fp\"";
    // Caret 3 of "run x" is right after "run", so the quoted variable lands before the space.
    QTest::newRow("elsewhere, caret inside") << false << "run x" << 3 << 0 << "full filename (%s)"
                                             << "run\"%s\" x";
    QTest::newRow("elsewhere, empty") << false << "" << 0 << 0 << "filename no path (%fn)"
                                      << "\"%fn\"";
    // With focus in the box, a caret at 0 inserts at the front instead of appending.
    QTest::newRow("in the box, caret at 0") << true << "notepad.exe" << 0 << 0 << "full filename (%s)"
                                            << "\"%s\"notepad.exe";
    // The selection from 4 with length 3 covers "OLD", which the quoted variable replaces.
    QTest::newRow("in the box, selection") << true << "run OLD now" << 4 << 3 << "filename no path (%fn)"
                                           << "run \"%fn\" now";
}

void FrmEditTest::metaVariables() {
    QFETCH(bool, focusInCommand);
    QFETCH(QString, command);
    QFETCH(int, selectFrom);
    QFETCH(int, selectLength);
    QFETCH(QString, item);
    QFETCH(QString, result);
    Editor e;
    testing::whenModal(&e.form, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&e.form));
        // Caret and selection are set while the command box has focus; focus may then move away
        // while the box keeps its cursor.
        e.txtCommand->setFocus();
        e.txtCommand->setText(command);
        e.txtCommand->setSelection(selectFrom, selectLength);
        if (!focusInCommand)
            e.txtFolder->setFocus();
        // Focus is noted before the menu opens so the check can show that choosing an item does
        // not move it.
        QWidget* focus = QApplication::focusWidget();
        e.openExamples();
        findItem(e.pmExamples, item)->trigger();
        QCOMPARE(e.txtCommand->text(), result);
        QCOMPARE(QApplication::focusWidget(), focus);
        e.Button2->click();
    });
    e.form.show("");
}

void FrmEditTest::fileTypeButtonSetsTheMask() {
    Editor e;
    testing::whenModal(&e.form, [&] {
        // Registered before the click. Typing "qno" and pressing Return picks the type the search
        // finds, which is expected to set the mask ".qnote".
        testing::whenModal(&e.fileTypes, [&] {
            QTest::keyClicks(e.fileTypes.findChild<QLineEdit*>("txtFind"), "qno");
            QTest::keyClick(e.fileTypes.findChild<QLineEdit*>("txtFind"), Qt::Key_Return);
        });
        QTest::mouseClick(e.btnFileType, Qt::LeftButton);
        QCOMPARE(e.cbxType->currentText(), QString(".qnote"));
        // Closing the browser without a choice keeps the mask.
        testing::whenModal(&e.fileTypes, [&] {
            QTest::keyClicks(e.fileTypes.findChild<QLineEdit*>("txtFind"), "qt");
            // Closing with text typed but no choice made must leave the mask as it was.
            e.fileTypes.close();
        });
        QTest::mouseClick(e.btnFileType, Qt::LeftButton);
        QCOMPARE(e.cbxType->currentText(), QString(".qnote"));
        e.Button2->click();
    });
    e.form.show("");
}

void FrmEditTest::testButtonHandsTheCommandOver() {
    Editor e;
    // Only a.txt matches the mask used below, so the listing shows the mask being applied.
    e.watched.write("a.txt");
    e.watched.write("b.jpg");
    testing::whenModal(&e.form, [&] {
        e.type(e.txtFolder, QString::fromStdString(e.watched.str()));
        e.type(e.cbxType, ".txt");
        e.type(e.txtCommand, "run %s");
        // The test dialog lists by the mask as a watcher uses it (".txt" as "*.txt").
        QStringList listed;
        // Registered before Test is clicked; it records what the test dialog lists and edits the
        // command there.
        testing::whenModal(&e.test, [&] {
            auto* files = e.test.findChild<QComboBox*>("cbxFiles");
            listed = comboItems(files);
            e.test.findChild<QLineEdit*>("txtCommand")->setText("run --dry %s");
            // Update hands the edited command back to the form.
            e.test.findChild<QPushButton*>("btnUpdate")->click();
        });
        QTest::mouseClick(e.btnTest, Qt::LeftButton);
        QCOMPARE(listed, QStringList{"a.txt"});
        QCOMPARE(e.txtCommand->text(), QString("run --dry %s"));

        testing::whenModal(&e.test, [&] {
            e.test.findChild<QLineEdit*>("txtCommand")->setText("other");
            // Close drops the command edited in the test dialog.
            e.test.findChild<QPushButton*>("btnClose")->click();
        });
        QTest::mouseClick(e.btnTest, Qt::LeftButton);
        QCOMPARE(e.txtCommand->text(), QString("run --dry %s"));

        // A folder that cannot be listed is reported and the test dialog does not open.
        e.type(e.txtFolder, QString::fromStdString(e.watched.str() + "/missing"));
        QString error;
        testing::whenModalWidget([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                                 [&](QWidget* w) {
                                     auto* box = static_cast<QMessageBox*>(w);
                                     error = box->text();
                                     box->button(QMessageBox::Ok)->click();
                                 });
        QTest::mouseClick(e.btnTest, Qt::LeftButton);
        QCOMPARE(error, QString("The specified path was not found"));
        QVERIFY(!e.test.isVisible());
        QCOMPARE(e.txtCommand->text(), QString("run --dry %s"));
        e.Button2->click();
    });
    e.form.show("");
}

void FrmEditTest::browseFillsTheFolder() {
    Editor e;
    const fs::path chosen = e.watched.path() / "Chosen";
    fs::create_directory(chosen);
    testing::whenModal(&e.form, [&] {
        // Matches the folder picker among modal widgets, whatever its exact class.
        const auto picker = [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; };
        testing::whenModalWidget(picker, [&](QWidget* w) {
            auto* dialog = static_cast<QFileDialog*>(w);
            dialog->setDirectory(QString::fromStdString(chosen.string()));
            // The picker's accept is reached through the meta-object system because the dialog's
            // override is not public.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QTest::mouseClick(e.btnBrowse, Qt::LeftButton);
        QCOMPARE(e.txtFolder->text(), QString::fromStdString(chosen.string()));
        // Cancelling the picker changes nothing.
        testing::whenModalWidget(picker, [](QWidget* w) { static_cast<QFileDialog*>(w)->reject(); });
        QTest::mouseClick(e.btnBrowse, Qt::LeftButton);
        QCOMPARE(e.txtFolder->text(), QString::fromStdString(chosen.string()));
        e.Button2->click();
    });
    e.form.show("");
}

} // namespace quorandel::ui
