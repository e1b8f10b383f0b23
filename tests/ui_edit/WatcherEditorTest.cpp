// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ui_edit/WatcherEditorTest.h"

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
#include "ui/Translations.h"
#include "ui/WatcherEditor.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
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

// Reads the whole file byte for byte; a file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Collects the list items in order, not the combo's edit text.
QStringList comboItems(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The menu as a user reads it: separators as "-", submenus with their items in brackets.
QStringList menuTexts(const QMenu* menu) {
    // Recurses into submenus; for example, a submenu "Insert" holding "a" and "b" reads as "Insert
    // [a | b]".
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

// Depth-first search on the exact action text, "&" marks included. A submenu's own action is
// checked before its children, and nullptr means no match.
QAction* findItem(const QMenu* menu, const QString& text) {
    for (QAction* item : menu->actions()) {
        if (item->text() == text)
            return item;
        if (item->menu() != nullptr)
            if (QAction* inner = findItem(item->menu(), text))
                return inner;
    }
    return nullptr;
}

bool hasFocus(const QWidget* control) {
    const QWidget* focus = QApplication::focusWidget();
    // Also counts focus held by a child, as with the line edit inside an editable combo box.
    return focus != nullptr && (focus == control || control->isAncestorOf(focus));
}

// Everything the editor needs, on a temporary data folder and the fixture desktop.
struct Editor {
    // Members are built in declaration order: data comes before settings, which reads its path,
    // and settings, fileTypes and test come before form, which takes them.
    testing::ConfigDataFolder data;
    testing::TempDir watched;
    Settings settings;
    platform_linux::GioFileTypes types;
    platform_linux::PosixDirectory directory;
    testing::FakeCommandRunner runner;
    FileTypesDialog fileTypes{types};
    CommandTestDialog test{directory, runner};
    WatcherEditor form;
    // These lookups run after form is constructed because they are declared after it; a name the
    // form lacks leaves a null pointer.
    QComboBox* eventCombo = form.findChild<QComboBox*>("eventCombo");
    QComboBox* maskCombo = form.findChild<QComboBox*>("maskCombo");
    QLineEdit* folderEdit = form.findChild<QLineEdit*>("folderEdit");
    QComboBox* runModeCombo = form.findChild<QComboBox*>("runModeCombo");
    QLineEdit* commandEdit = form.findChild<QLineEdit*>("commandEdit");
    QToolButton* fileTypesButton = form.findChild<QToolButton*>("fileTypesButton");
    QToolButton* browseButton = form.findChild<QToolButton*>("browseButton");
    QToolButton* testButton = form.findChild<QToolButton*>("testButton");
    QToolButton* examplesButton = form.findChild<QToolButton*>("examplesButton");
    QPushButton* saveButton = form.findChild<QPushButton*>("saveButton");
    QPushButton* cancelButton = form.findChild<QPushButton*>("cancelButton");
    QMenu* examplesMenu = form.findChild<QMenu*>("examplesMenu");

    // With the default empty dropdown, no ini file is written; Settings still gets the path.
    explicit Editor(const std::string& dropdown = {})
        : settings(withDropdown(data, dropdown)), form(settings, fileTypes, test) {}

    // Static because it runs inside the member initializer list. The temporary ofstream is closed
    // at the end of its statement, before Settings reads the file.
    static std::string withDropdown(const testing::ConfigDataFolder& data, const std::string& dropdown) {
        const std::string path = data.file("quorandel.ini");
        if (!dropdown.empty())
            std::ofstream(path) << "[UI_SETTINGS]\nDROPDOWN_FILE_TYPES=" << dropdown << "\n";
        return path;
    }
    // A watcher's file in the data folder.
    std::string watcher(const std::string& caption, const std::string& text) const {
        // For example, caption "Photos-1" gives "Photos-1.qd.ini" in the data folder.
        const std::string file = data.file(caption + ".qd.ini");
        std::ofstream(file) << text;
        return file;
    }
    // Clearing first makes the keys replace the text rather than append to it. Real key events
    // make the editor re-check the value as it would for a user.
    void type(QWidget* control, const QString& text) {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->clear();
        if (auto* combo = qobject_cast<QComboBox*>(control))
            combo->clearEditText();
        QTest::keyClicks(control, text);
    }
    void openExamples() {
        // The click pops the menu up; the menu is then hidden again, and its items stay in place
        // for the test to read and trigger.
        QTest::mouseClick(examplesButton, Qt::LeftButton);
        QVERIFY(examplesMenu->isVisible());
        examplesMenu->hide();
    }
};

} // namespace

// A new watcher starts from the defaults, whatever was opened or loaded before.
void WatcherEditorTest::opensFreshForANewWatcher() {
    // The dropdown setting gives the mask list "*.txt" and "*.*", in that order.
    Editor e("*.txt|*.*");
    e.settings.loadAndComplete();
    const auto file =
        e.watcher("Photos-1", testing::definitionText(e.watched.str(), "*.jpg", 1, 1, "run %s"));
    // First the form opens an existing watcher with event 1, so the later fresh form can be
    // checked for leftovers.
    testing::whenModal(&e.form, [&] {
        QCOMPARE(e.eventCombo->currentText(), QString("Changed Files"));
        e.cancelButton->click();
    });
    e.form.show(file);
    // Loading the same file into another definition must not reach the next fresh form either.
    WatcherDefinition background;
    background.load(file);

    // A fresh form has no caption in its title and takes the first mask of the list. Save stays
    // off because folder and command are empty, while Test stays on because an empty command
    // counts as a command line.
    testing::whenModal(&e.form, [&] {
        QCOMPARE(e.form.windowTitle(), QString("Edit Action"));
        QCOMPARE(e.eventCombo->currentText(), QString("New Files"));
        QCOMPARE(comboItems(e.maskCombo), QStringList({"*.txt", "*.*"}));
        QCOMPARE(e.maskCombo->currentText(), QString("*.txt"));
        QCOMPARE(e.folderEdit->text(), QString());
        QCOMPARE(e.runModeCombo->currentText(), QString("run for each file  (recommended)"));
        QCOMPARE(e.commandEdit->text(), QString());
        QVERIFY(!e.saveButton->isEnabled());
        QVERIFY(e.testButton->isEnabled());
        e.cancelButton->click();
    });
    // show returns the dialog's result; Cancel gives Rejected.
    QCOMPARE(e.form.show(""), int(QDialog::Rejected));

    // A watcher's file without a mask shows the mask its watcher runs with, not the list's first.
    const auto partial = e.watcher("Partial-1", "[FolderInfo]\ntxtFolder=" + e.watched.str() + "\n");
    testing::whenModal(&e.form, [&] {
        QCOMPARE(e.maskCombo->currentText(), QString("*.*"));
        QCOMPARE(e.eventCombo->currentText(), QString("New Files"));
        e.cancelButton->click();
    });
    e.form.show(partial);
}

void WatcherEditorTest::opensAWatcherWithItsValues() {
    Editor e;
    const auto file = e.watcher(
        "Photos-1", testing::definitionText(e.watched.str(), "*.jp*g", 2, 1, "\"\"convert\" %s \"%fp\"\""));
    const auto verbs =
        e.watcher("Verbs-1", testing::definitionText(e.watched.str(), ".txt", 7, 0, "explorer: (open)"));
    testing::whenModal(&e.form, [&] {
        // The caption is wrapped in the Unicode isolate marks U+2068 and U+2069, so its text
        // direction does not spill into the title.
        QCOMPARE(e.form.windowTitle(), QString("Edit Action    [\u2068Photos-1\u2069]"));
        QCOMPARE(e.eventCombo->currentText(), QString("New or Changed Files"));
        QCOMPARE(e.maskCombo->currentText(), QString("*.jp*g"));
        // Without a dropdown setting, the list holds the watcher's own mask "*.jp*g" next to the
        // other entries.
        QCOMPARE(comboItems(e.maskCombo), QStringList({"*.*", "*.jp*g", "*.txt", "*.exe", "*.zip"}));
        QCOMPARE(e.folderEdit->text(), QString::fromStdString(e.watched.str()));
        QCOMPARE(e.runModeCombo->currentText(), QString("run once using all filenames as a parameter"));
        QCOMPARE(e.commandEdit->text(), QString("\"convert\" %s \"%fp\""));
        QVERIFY(e.saveButton->isEnabled());
        QVERIFY(e.testButton->isEnabled());
        e.cancelButton->click();
    });
    e.form.show(file);
    // An event kind out of range selects none; a verb command cannot be tested.
    testing::whenModal(&e.form, [&] {
        // Event 7 is beyond the three entries, so nothing is selected. The ".txt" mask is shown as
        // written, and the verb command disables Test.
        QCOMPARE(e.eventCombo->currentIndex(), -1);
        QCOMPARE(e.maskCombo->currentText(), QString(".txt"));
        QVERIFY(!e.testButton->isEnabled());
        e.cancelButton->click();
    });
    e.form.show(verbs);
}

void WatcherEditorTest::tabOrderReachesEveryControl() {
    Editor e;
    const auto file = e.watcher("Tab-1", testing::definitionText(e.watched.str(), "*.*", 0, 0, "run %s"));
    testing::whenModal(&e.form, [&] {
        // Waits until the window is active, so the focus checks and Tab presses reach it.
        QVERIFY(QTest::qWaitForWindowActive(&e.form));
        // The list ends with eventCombo again, which proves that Tab wraps from Cancel back to the
        // start.
        const QWidget* order[] = {e.eventCombo,     e.maskCombo,    e.fileTypesButton, e.folderEdit,
                                  e.browseButton,   e.runModeCombo, e.testButton,      e.commandEdit,
                                  e.examplesButton, e.saveButton,   e.cancelButton,    e.eventCombo};
        for (const QWidget* expected : order) {
            QVERIFY2(hasFocus(expected), qPrintable(expected->objectName()));
            // Tab goes to whatever has focus, so a control out of order fails at the next check
            // with its name.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(e.maskCombo->toolTip(), QString("File Type Mask"));
        QCOMPARE(e.fileTypesButton->toolTip(), QString("Desktop File Types (Alt+D)"));
        QCOMPARE(e.folderEdit->toolTip(), QString("Folder"));
        QCOMPARE(e.browseButton->toolTip(), QString("Browse (Alt+B)"));
        QCOMPARE(e.testButton->toolTip(), QString("Test Command (Alt+T)"));
        QCOMPARE(e.examplesButton->toolTip(), QString("Examples (Alt+E)"));
        e.cancelButton->click();
    });
    e.form.show(file);
}

void WatcherEditorTest::saveIsOfferedOnlyForAWatcherThatCanWork_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("refusal");
    // The folder column is appended to the watched temp folder; an empty entry means that folder
    // itself.
    const QString noFolder = "The folder does not exist";
    const QString badMask = "The mask is not valid: Invalid characters in search pattern";
    QTest::newRow("all there") << ""
                               << "*.txt"
                               << "run %s"
                               << "";
    // A verb command with a dotted mask is acceptable for saving.
    QTest::newRow("verb command") << ""
                                  << ".txt"
                                  << "Explorer: (open)"
                                  << "";
    QTest::newRow("missing folder") << "/missing"
                                    << "*.txt"
                                    << "run %s" << noFolder;
    // "/file.txt" is the file the test writes into the watched folder, so the path exists but is
    // not a folder.
    QTest::newRow("a file, not a folder") << "/file.txt"
                                          << "*.txt"
                                          << "run %s" << noFolder;
    QTest::newRow("no mask") << ""
                             << ""
                             << "run %s" << badMask;
    // The editor's own mask check rejects this pattern with the listing's error text.
    QTest::newRow("mask the listing refuses") << ""
                                              << "photo/[a"
                                              << "run %s" << badMask;
    QTest::newRow("no command") << ""
                                << "*.txt"
                                << ""
                                << "The command is empty";
    // Spaces alone count as an empty command.
    QTest::newRow("blank command") << ""
                                   << "*.txt"
                                   << "   "
                                   << "The command is empty";
    // An open double quote cannot be split into words, so the refusal carries the splitter's
    // message.
    QTest::newRow("unmatched quote") << ""
                                     << "*.txt"
                                     << "run \"%s"
                                     << "The command cannot be split into words: Unmatched double quote in "
                                        "command line";
}

// The folder, the mask and the command each decide at once, as they are typed; while Save is greyed,
// a line says why.
void WatcherEditorTest::saveIsOfferedOnlyForAWatcherThatCanWork() {
    QFETCH(QString, folder);
    QFETCH(QString, mask);
    QFETCH(QString, command);
    QFETCH(QString, refusal);
    Editor e;
    // Creates the file that the "a file, not a folder" row points at.
    e.watched.write("file.txt");
    const QString base = QString::fromStdString(e.watched.str());
    auto* reason = e.form.findChild<QLabel*>("refusalLabel");
    QVERIFY(reason != nullptr);
    testing::whenModal(&e.form, [&] {
        // Starts from a valid folder, mask and command, so that a refusal below comes only from
        // the row's values.
        e.type(e.folderEdit, base);
        e.type(e.maskCombo, "*.txt");
        e.type(e.commandEdit, "run %s");
        QVERIFY(e.saveButton->isEnabled());
        QCOMPARE(reason->text(), QString());
        e.type(e.folderEdit, base + folder);
        e.type(e.maskCombo, mask);
        e.type(e.commandEdit, command);
        // An empty refusal means Save is enabled; otherwise the label gives the exact reason.
        QCOMPARE(e.saveButton->isEnabled(), refusal.isEmpty());
        QCOMPARE(reason->text(), refusal);
        if (!refusal.isEmpty()) {
            // Clicking a disabled Save writes nothing.
            QTest::mouseClick(e.saveButton, Qt::LeftButton);
            // The dialog stays open because the disabled button ignored the click.
            QVERIFY(e.form.isVisible());
        }
        e.cancelButton->click();
    });
    QCOMPARE(e.form.show(""), int(QDialog::Rejected));
}

// A watcher whose folder is away (an unplugged disk) can still be edited and saved with that folder;
// a relative folder never.
void WatcherEditorTest::aWatcherKeepsItsOwnMissingFolder() {
    Editor e;
    // The folder under the watched folder is never created, standing in for a disk that is away.
    const std::string away = e.watched.str() + "/unplugged";
    const auto file = e.watcher("Disk-1", testing::definitionText(away, "*.txt", 0, 0, "run %s"));
    auto* reason = e.form.findChild<QLabel*>("refusalLabel");
    testing::whenModal(&e.form, [&] {
        // Save is on at once because the missing folder is the watcher's own.
        QVERIFY(e.saveButton->isEnabled());
        // A different missing folder is refused with the same message a new watcher gets.
        e.type(e.folderEdit, QString::fromStdString(away + "2"));
        QCOMPARE(reason->text(), QString("The folder does not exist"));
        // A relative path is refused with its own message, even though it would be checked against
        // the working folder.
        e.type(e.folderEdit, "w2a");
        QCOMPARE(reason->text(), QString("The folder is not a full path"));
        // Typing the stored folder back makes Save available again.
        e.type(e.folderEdit, QString::fromStdString(away));
        e.type(e.commandEdit, "run --now %s");
        QVERIFY(e.saveButton->isEnabled());
        e.saveButton->click();
    });
    QCOMPARE(e.form.show(file), int(QDialog::Accepted));
    // Only the command line is searched for, since the other lines may come in any layout.
    QVERIFY(readFile(file).find("txtCommand=run --now %s") != std::string::npos);
}

// A file written by hand with an event or run mode the lists do not have opens with none selected, and
// with a command whose quote is open: Save says what to do and waits until it is done.
void WatcherEditorTest::valuesOnlyAHandWrittenFileHoldsWaitForAChoice() {
    Editor e;
    // cbxEvent=7 and cbxAction=abc match no list entry, and the command leaves a double quote
    // open.
    const auto file =
        e.watcher("Hand-1", "[FolderInfo]\ntxtFolder=" + e.watched.str() +
                                "\ncbxType=*.txt\n[Event]\ncbxEvent=7\n[Action]\ncbxAction=abc\n"
                                "txtCommand=run \"%s\n");
    auto* reason = e.form.findChild<QLabel*>("refusalLabel");
    testing::whenModal(&e.form, [&] {
        QCOMPARE(e.eventCombo->currentIndex(), -1);
        QCOMPARE(e.runModeCombo->currentIndex(), -1);
        QVERIFY(!e.saveButton->isEnabled());
        // The label names one problem at a time: the event first, then the run mode, then the
        // command.
        QCOMPARE(reason->text(),
                 QString("Choose which files count: New Files, Changed Files or New or Changed Files"));
        // A click on the disabled Save leaves the form open.
        e.saveButton->click();
        QVERIFY(e.form.isVisible());
        // Choosing the event moves the reason on to the run mode.
        e.eventCombo->setCurrentIndex(1);
        QCOMPARE(reason->text(),
                 QString("Choose how the command runs: for each file, or once using all filenames"));
        e.runModeCombo->setCurrentIndex(1);
        QCOMPARE(reason->text(),
                 QString("The command cannot be split into words: Unmatched double quote in command line"));
        QVERIFY(!e.saveButton->isEnabled());
        e.type(e.commandEdit, "run \"%s\"");
        QCOMPARE(reason->text(), QString());
        QVERIFY(e.saveButton->isEnabled());
        e.saveButton->click();
    });
    QCOMPARE(e.form.show(file), int(QDialog::Accepted));
    const std::string saved = readFile(file);
    // The choices are saved as list indexes and the corrected command as typed.
    QVERIFY2(saved.find("cbxEvent=1\n") != std::string::npos, saved.c_str());
    QVERIFY2(saved.find("cbxAction=1\n") != std::string::npos, saved.c_str());
    QVERIFY2(saved.find("txtCommand=run \"%s\"\n") != std::string::npos, saved.c_str());
}

void WatcherEditorTest::testIsOfferedForCommandLinesOnly_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("canTest");
    QTest::newRow("command line") << "run %s" << true;
    QTest::newRow("empty") << "" << true;
    // A verb is recognized by "Explorer: " with its space, in either letter case; without the
    // space it is a command line.
    QTest::newRow("verb") << "Explorer: (open)" << false;
    QTest::newRow("verb, lower case") << "explorer: (print)" << false;
    QTest::newRow("not quite a verb") << "Explorer:(open)" << true;
}

void WatcherEditorTest::testIsOfferedForCommandLinesOnly() {
    QFETCH(QString, command);
    QFETCH(bool, canTest);
    Editor e;
    testing::whenModal(&e.form, [&] {
        e.type(e.commandEdit, command);
        QCOMPARE(e.testButton->isEnabled(), canTest);
        e.cancelButton->click();
    });
    e.form.show("");
}

void WatcherEditorTest::savesWithAltSAndNothingElseCloses() {
    Editor e;
    // The saved file is named after this folder, as "Incoming-1.qd.ini" below.
    const fs::path folder = e.watched.path() / "Incoming";
    fs::create_directory(folder);
    testing::whenModal(&e.form, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&e.form));
        // The keyboard alone, in tab order: event kind, mask, file types, folder, Browse, run mode, Test,
        // command.
        const auto tabs = [](int count) {
            for (int i = 0; i < count; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        };
        // Two Down presses on the event combo move from New Files (0) to New or Changed Files (2).
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Three Tabs go from the event combo past the mask and file types to the folder.
        tabs(3);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromStdString(folder.string()));
        // Four Tabs go from the folder past Browse, the run mode and Test to the command.
        tabs(4);
        QTest::keyClicks(QApplication::focusWidget(), "touch %s.done");
        // Return, Enter and Escape must not close the form, nor must close() below.
        for (const auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(QApplication::focusWidget(), key);
        e.form.close();
        QVERIFY(e.form.isVisible());
        // An accelerator presses its button for a moment before it clicks.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        // Waits because the Alt+S accelerator closes the form only after its short press.
        QTRY_VERIFY_WITH_TIMEOUT(!e.form.isVisible(), 30000);
    });
    QCOMPARE(e.form.show(""), int(QDialog::Accepted));
    // The mask is the list's first, "*.*", with event 2 and run mode 0 as chosen or left.
    QCOMPARE(readFile(e.data.file("Incoming-1.qd.ini")),
             testing::definitionText(folder.string(), "*.*", 2, 0, "touch %s.done"));
}

void WatcherEditorTest::cancelWritesNothing() {
    Editor e;
    const std::string text = testing::definitionText(e.watched.str(), "*.*", 0, 0, "run %s");
    const auto file = e.watcher("Keep-1", text);
    testing::whenModal(&e.form, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&e.form));
        e.type(e.commandEdit, "changed %s");
        e.eventCombo->setCurrentIndex(1);
        // Alt+C is Cancel's accelerator; the edits above must be dropped.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!e.form.isVisible(), 30000);
    });
    QCOMPARE(e.form.show(file), int(QDialog::Rejected));
    QCOMPARE(readFile(file), text);
    // The data folder still holds Keep-1, and no second numbered file was made.
    QCOMPARE(fs::directory_iterator(e.data.dir().path()) != fs::directory_iterator(), true);
    QVERIFY(!fs::exists(e.data.file("Keep-2.qd.ini")));
}

// The registry and the dispatch load definitions while the editor is open; Save still writes the
// watcher being edited, to its own file.
void WatcherEditorTest::loadsElsewhereLeaveTheEditAlone() {
    Editor e;
    testing::TempDir other;
    const auto edited =
        e.watcher("Mine-1", testing::definitionText(e.watched.str(), "*.txt", 0, 0, "mine %s"));
    const std::string otherText = testing::definitionText(other.str(), "*.jpg", 1, 1, "theirs %s");
    const auto elsewhere = e.watcher("Theirs-1", otherText);
    testing::whenModal(&e.form, [&] {
        // A second definition is loaded and saved while the form is open, as the dispatch would.
        WatcherDefinition dispatch;
        dispatch.load(elsewhere);
        dispatch.setEnabledAndSave(true);
        // The other load has not replaced the folder shown in the form.
        QCOMPARE(e.folderEdit->text(), QString::fromStdString(e.watched.str()));
        e.type(e.commandEdit, "mine --again %s");
        e.saveButton->click();
    });
    QCOMPARE(e.form.show(edited), int(QDialog::Accepted));
    QCOMPARE(readFile(edited), testing::definitionText(e.watched.str(), "*.txt", 0, 0, "mine --again %s"));
    // The other watcher's file reads back exactly as first written.
    QCOMPARE(readFile(elsewhere), otherText);
}

void WatcherEditorTest::aRefusedWriteKeepsTheEditorOpen() {
    Editor e;
    // The data folder is moved to a subfolder that does not exist, so Save's write fails.
    const std::string missing = e.data.dir().str() + "/gone/";
    setDataFolderPath(missing);
    QString error;
    testing::whenModal(&e.form, [&] {
        e.type(e.folderEdit, QString::fromStdString(e.watched.str()));
        e.type(e.commandEdit, "run %s");
        // The box handler is armed before the click, because the click blocks inside the message
        // box's own loop.
        testing::whenModalWidget([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                                 [&](QWidget* w) {
                                     auto* box = static_cast<QMessageBox*>(w);
                                     error = box->text();
                                     box->button(QMessageBox::Ok)->click();
                                 });
        e.saveButton->click();
        // After the error, the form stays open for another try.
        QVERIFY(e.form.isVisible());
        e.cancelButton->click();
    });
    QCOMPARE(e.form.show(""), int(QDialog::Rejected));
    QVERIFY2(error.startsWith("Unable to write to " + QString::fromStdString(missing)), qPrintable(error));
}

void WatcherEditorTest::examplesMenuOffersTheVerbsOfTheMaskType_data() {
    const QStringList fixed{
        "-",
        "Insert &Meta-Variable [&full filename (%s) | file's &path (%fp) | filename &no path (%fn)]",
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
    // A mask with or without "*" finds the same desktop type and its verbs.
    QTest::newRow("*.qtest") << "*.qtest" << verbs + fixed;
    QTest::newRow(".qtest") << ".qtest" << verbs + fixed;
    QTest::newRow("no verbs") << "*.qnote" << fixed;
    QTest::newRow("unknown type") << "*.nothing" << fixed;
    QTest::newRow("all files") << "*.*" << fixed;
    // Wild cards after the dot name no single type, so only the fixed items appear.
    QTest::newRow("wild cards after the dot") << "*.qt*" << fixed;
    QTest::newRow("empty mask") << "" << fixed;
}

// Built afresh at every press: pressing twice leaves one set of verbs.
void WatcherEditorTest::examplesMenuOffersTheVerbsOfTheMaskType() {
    QFETCH(QString, mask);
    QFETCH(QStringList, menu);
    Editor e;
    testing::whenModal(&e.form, [&] {
        e.type(e.maskCombo, mask);
        // Pressing twice would show a doubled verb list if the menu were not rebuilt on each
        // press.
        e.openExamples();
        e.openExamples();
        QCOMPARE(menuTexts(e.examplesMenu), menu);
        e.cancelButton->click();
    });
    e.form.show("");
}

void WatcherEditorTest::examplesMenuItemsSetTheCommand() {
    Editor e;
    // The probe path is quoted, as the desktop fixture's applications run it.
    const std::string probe = testing::fixtureProbe();
    testing::whenModal(&e.form, [&] {
        e.type(e.maskCombo, "*.qtest");
        e.runModeCombo->setCurrentIndex(1);
        e.openExamples();

        // A registered command line, made ready for the meta-variables; the run mode stays.
        findItem(e.examplesMenu, "Probe Viewer: Edit")->trigger();
        // The registered command line is put into the command, and the run mode stays where it
        // was.
        QCOMPARE(e.commandEdit->text(), QString::fromStdString(probe + " edit --file=%s"));
        QCOMPARE(e.runModeCombo->currentIndex(), 1);
        QVERIFY(e.testButton->isEnabled());

        // A verb runs per file; the verb is the item's own, "&" included.
        findItem(e.examplesMenu, "Explorer: (Save && Share)")->trigger();
        QCOMPARE(e.commandEdit->text(), QString("Explorer: (Save & Share)"));
        // Choosing a verb forces run mode 0, per file, and disables Test.
        QCOMPARE(e.runModeCombo->currentIndex(), 0);
        QVERIFY(!e.testButton->isEnabled());

        // Run mode is set back to 1 so the loop can show that the fixed examples leave it alone.
        e.runModeCombo->setCurrentIndex(1);
        for (const auto& example : fixedExampleCommands()) {
            QAction* item = findItem(e.examplesMenu, QString::fromStdString(example.caption));
            // The tooltip of each fixed example is its command, which triggering copies verbatim.
            QCOMPARE(item->toolTip(), QString::fromStdString(example.command));
            item->trigger();
            QCOMPARE(e.commandEdit->text(), QString::fromStdString(example.command));
        }
        QCOMPARE(e.runModeCombo->currentIndex(), 1);
        QVERIFY(e.testButton->isEnabled());
        e.cancelButton->click();
    });
    e.form.show("");
}

void WatcherEditorTest::metaVariables_data() {
    QTest::addColumn<bool>("focusInCommand");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("selectFrom");
    QTest::addColumn<int>("selectLength");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("result");
    // With the focus elsewhere and the caret at 0, the quoted variable goes to the end of the
    // command.
    QTest::newRow("elsewhere, caret at 0: appended")
        << false << "notepad.exe" << 0 << 0 << "file's &path (%fp)"
        << "notepad.exe\"%fp\"";
    // A caret at 3 in "run x" puts the variable right after "run", with no space added.
    QTest::newRow("elsewhere, caret inside") << false << "run x" << 3 << 0 << "&full filename (%s)"
                                             << "run\"%s\" x";
    QTest::newRow("elsewhere, empty") << false << "" << 0 << 0 << "filename &no path (%fn)"
                                      << "\"%fn\"";
    QTest::newRow("in the box, caret at 0") << true << "notepad.exe" << 0 << 0 << "&full filename (%s)"
                                            << "\"%s\"notepad.exe";
    // The selection from 4, length 3, covers "OLD", which the variable replaces.
    QTest::newRow("in the box, selection") << true << "run OLD now" << 4 << 3 << "filename &no path (%fn)"
                                           << "run \"%fn\" now";
}

void WatcherEditorTest::metaVariables() {
    QFETCH(bool, focusInCommand);
    QFETCH(QString, command);
    QFETCH(int, selectFrom);
    QFETCH(int, selectLength);
    QFETCH(QString, item);
    QFETCH(QString, result);
    Editor e;
    testing::whenModal(&e.form, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&e.form));
        // The command box takes the focus first, so the caret and selection apply before the focus
        // may move to the folder.
        e.commandEdit->setFocus();
        e.commandEdit->setText(command);
        e.commandEdit->setSelection(selectFrom, selectLength);
        if (!focusInCommand)
            e.folderEdit->setFocus();
        QWidget* focus = QApplication::focusWidget();
        e.openExamples();
        findItem(e.examplesMenu, item)->trigger();
        QCOMPARE(e.commandEdit->text(), result);
        // Inserting a variable must not move the focus.
        QCOMPARE(QApplication::focusWidget(), focus);
        e.cancelButton->click();
    });
    e.form.show("");
}

void WatcherEditorTest::fileTypeButtonSetsTheMask() {
    Editor e;
    testing::whenModal(&e.form, [&] {
        // Armed before the button is pressed, because the press blocks in the browser's exec().
        // Typing "qno" and Return picks the .qnote type.
        testing::whenModal(&e.fileTypes, [&] {
            QTest::keyClicks(e.fileTypes.findChild<QLineEdit*>("findEdit"), "qno");
            QTest::keyClick(e.fileTypes.findChild<QLineEdit*>("findEdit"), Qt::Key_Return);
        });
        QTest::mouseClick(e.fileTypesButton, Qt::LeftButton);
        QCOMPARE(e.maskCombo->currentText(), QString(".qnote"));
        // Closing the browser without a choice keeps the mask.
        testing::whenModal(&e.fileTypes, [&] {
            QTest::keyClicks(e.fileTypes.findChild<QLineEdit*>("findEdit"), "qt");
            // Closing the browser without a choice must leave ".qnote" as the mask.
            e.fileTypes.close();
        });
        QTest::mouseClick(e.fileTypesButton, Qt::LeftButton);
        QCOMPARE(e.maskCombo->currentText(), QString(".qnote"));
        e.cancelButton->click();
    });
    e.form.show("");
}

void WatcherEditorTest::testButtonHandsTheCommandOver() {
    Editor e;
    // Only a.txt matches the ".txt" mask, so b.jpg must not be listed.
    e.watched.write("a.txt");
    e.watched.write("b.jpg");
    testing::whenModal(&e.form, [&] {
        e.type(e.folderEdit, QString::fromStdString(e.watched.str()));
        e.type(e.maskCombo, ".txt");
        e.type(e.commandEdit, "run %s");
        // The test dialog lists by the mask as a watcher uses it (".txt" as "*.txt").
        QStringList listed;
        testing::whenModal(&e.test, [&] {
            auto* files = e.test.findChild<QComboBox*>("fileCombo");
            listed = comboItems(files);
            e.test.findChild<QLineEdit*>("commandEdit")->setText("run --dry %s");
            // Update hands the edited command back to the editor.
            e.test.findChild<QPushButton*>("updateButton")->click();
        });
        QTest::mouseClick(e.testButton, Qt::LeftButton);
        QCOMPARE(listed, QStringList{"a.txt"});
        QCOMPARE(e.commandEdit->text(), QString("run --dry %s"));

        testing::whenModal(&e.test, [&] {
            e.test.findChild<QLineEdit*>("commandEdit")->setText("other");
            // Cancel in the test dialog drops its edit, so the command stays "run --dry %s".
            e.test.findChild<QPushButton*>("cancelButton")->click();
        });
        QTest::mouseClick(e.testButton, Qt::LeftButton);
        QCOMPARE(e.commandEdit->text(), QString("run --dry %s"));

        // A folder that cannot be listed is reported and the test dialog does not open.
        e.type(e.folderEdit, QString::fromStdString(e.watched.str() + "/missing"));
        QString error;
        // Armed before the click, since the error box blocks inside its own loop.
        testing::whenModalWidget([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                                 [&](QWidget* w) {
                                     auto* box = static_cast<QMessageBox*>(w);
                                     error = box->text();
                                     box->button(QMessageBox::Ok)->click();
                                 });
        QTest::mouseClick(e.testButton, Qt::LeftButton);
        QCOMPARE(error, QString("The specified path was not found"));
        QVERIFY(!e.test.isVisible());
        QCOMPARE(e.commandEdit->text(), QString("run --dry %s"));
        e.cancelButton->click();
    });
    e.form.show("");
}

void WatcherEditorTest::browseFillsTheFolder() {
    Editor e;
    const fs::path chosen = e.watched.path() / "Chosen";
    fs::create_directory(chosen);
    testing::whenModal(&e.form, [&] {
        const auto picker = [](QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; };
        testing::whenModalWidget(picker, [&](QWidget* w) {
            auto* dialog = static_cast<QFileDialog*>(w);
            dialog->setDirectory(QString::fromStdString(chosen.string()));
            // accept is called through the meta-object as a queued-free direct invocation of its
            // slot.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QTest::mouseClick(e.browseButton, Qt::LeftButton);
        QCOMPARE(e.folderEdit->text(), QString::fromStdString(chosen.string()));
        // Cancelling the picker changes nothing.
        testing::whenModalWidget(picker, [](QWidget* w) { static_cast<QFileDialog*>(w)->reject(); });
        QTest::mouseClick(e.browseButton, Qt::LeftButton);
        QCOMPARE(e.folderEdit->text(), QString::fromStdString(chosen.string()));
        e.cancelButton->click();
    });
    e.form.show("");
}

// The German editor: its own texts and accelerators follow the language; what the watcher stores (the
// choices as numbers, the command as typed) does not, and Qt's own boxes speak German too.
void WatcherEditorTest::inGermanOnlyTheTextsChange() {
    // Installs the German translations for the editor and for Qt's own texts while this object
    // lives.
    Translations german(QLocale(QLocale::German, QLocale::Germany));
    QVERIFY(german.ownLoaded());
    // Qt's own buttons are translated too, for example Cancel as "Abbrechen".
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Abbrechen"));
    Editor e;
    const std::string text = testing::definitionText(e.watched.str(), "*.txt", 1, 1, "lp %s");
    const auto file = e.watcher("Drucken-1", text);
    testing::whenModal(&e.form, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&e.form));
        QVERIFY(e.form.windowTitle().startsWith("Aktion bearbeiten    ["));
        QCOMPARE(e.form.findChild<QGroupBox*>("filesBox")->title(), QString("Zu überwachende Dateien"));
        QCOMPARE(e.form.findChild<QGroupBox*>("commandBox")->title(), QString("Auszuführender Befehl"));
        QCOMPARE(comboItems(e.eventCombo),
                 QStringList({"Neue Dateien", "Geänderte Dateien", "Neue oder geänderte Dateien"}));
        QCOMPARE(e.eventCombo->currentText(), QString("Geänderte Dateien"));
        QCOMPARE(e.runModeCombo->currentText(),
                 QString("einmal mit allen Dateinamen als Parameter ausführen"));
        QCOMPARE(e.saveButton->text(), QString("&Speichern"));
        QCOMPARE(e.cancelButton->text(), QString("&Abbrechen"));
        QVERIFY(e.fileTypesButton->toolTip().startsWith("Dateitypen des Desktops ("));
        e.eventCombo->setCurrentIndex(2);
        // The German Save text "&Speichern" keeps Alt+S.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!e.form.isVisible(), 30000);
    });
    QCOMPARE(e.form.show(file), int(QDialog::Accepted));
    // The file stores event 2 and run mode 1 as numbers, with the command as typed, whatever the
    // language.
    QCOMPARE(readFile(file), testing::definitionText(e.watched.str(), "*.txt", 2, 1, "lp %s"));
}

} // namespace quorandel::ui
