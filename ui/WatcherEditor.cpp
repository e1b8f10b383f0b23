// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WatcherEditor.h"

#include "config/Captions.h"
#include "pipeline/EditorRules.h"
#include "shell/ExamplesMenu.h"
#include "ui/AccessibleNames.h"
#include "ui/CommandTestDialog.h"
#include "ui/EditorIcons.h"
#include "ui/FileTypesDialog.h"
#include "ui/MessageBoxes.h"
#include "ui/WatcherList.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>

namespace quorandel::ui {
namespace {

// Converts with QString::fromStdString, which reads the bytes as UTF-8.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A menu caption shows its text as it is: "&" is no accelerator mark.
QString menuCaption(const std::string& text) {
    // Qt draws a doubled ampersand as one literal "&", so "Copy & Move" becomes "Copy && Move" and
    // shows as "Copy & Move" with no underlined letter.
    return qs(text).replace('&', "&&");
}

// A picture button that the keyboard reaches too: by Tab, and by its Alt shortcut, which its tooltip names.
QToolButton* makeSpeedButton(const QIcon& icon, const QString& hint, const QString& name,
                             const QKeySequence& key, QWidget* parent) {
    // Parented to the group box, so Qt deletes the button with it.
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
    // The shortcut is spelled the platform's way, so the tooltip reads like "Browse (Alt+B)".
    button->setToolTip(hint + " (" + key.toString(QKeySequence::NativeText) + ")");
    // The shortcut clicks the button from anywhere in the window, even when the button has no
    // focus.
    button->setShortcut(key);
    button->setAutoRaise(true);
    // Tab reaches it; a click leaves the focus (and the caret of the command) where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// The lists are not editable, and their item order matters: the change handlers store the row
// index in the definition, not the text.
QComboBox* makeList(const QStringList& items, const QString& name, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->addItems(items);
    // Both fixed lists sit in column 0 of their group with the same minimum width, so the two
    // groups line up.
    list->setMinimumWidth(281);
    return list;
}

} // namespace

// Widgets are built and filled first and the signal connections are made last, so filling the
// lists here (addItems selects row 0) runs no handler that would write into definition_.
WatcherEditor::WatcherEditor(const Settings& settings, FileTypesDialog& fileTypes, CommandTestDialog& test,
                             QWidget* parent)
    : ButtonClosedDialog(parent), settings_(settings), fileTypes_(fileTypes), test_(test) {
    setObjectName("watcherEditor");
    useNamedComboBoxes();
    // Modal to its own window only: the tray icon, its menu and the log window stay usable.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Edit Action"));

    auto* filesBox = new QGroupBox(tr("Files to monitor"), this);
    filesBox->setObjectName("filesBox");
    eventCombo_ =
        makeList({tr("New Files"), tr("Changed Files"), tr("New or Changed Files")}, "eventCombo", filesBox);
    maskCombo_ = new QComboBox(filesBox);
    maskCombo_->setObjectName("maskCombo");
    // Editable with NoInsert: a mask typed by hand stays as edit text and is never appended to the
    // dropdown, which show() refills on each opening.
    maskCombo_->setEditable(true);
    maskCombo_->setInsertPolicy(QComboBox::NoInsert);
    maskCombo_->setToolTip(tr("File Type Mask"));
    maskCombo_->setMinimumWidth(145);
    fileTypesButton_ = makeSpeedButton(fileTypesIcon(), tr("Desktop File Types"), "fileTypesButton",
                                       QKeySequence(Qt::ALT | Qt::Key_D), filesBox);
    folderEdit_ = new QLineEdit(filesBox);
    folderEdit_->setObjectName("folderEdit");
    folderEdit_->setToolTip(tr("Folder"));
    browseButton_ = makeSpeedButton(browseIcon(), tr("Browse"), "browseButton",
                                    QKeySequence(Qt::ALT | Qt::Key_B), filesBox);
    auto* filesLayout = new QGridLayout(filesBox);
    filesLayout->setContentsMargins(12, 10, 12, 12);
    filesLayout->setVerticalSpacing(10);
    filesLayout->addWidget(eventCombo_, 0, 0);
    filesLayout->addWidget(maskCombo_, 0, 2);
    filesLayout->addWidget(fileTypesButton_, 0, 3);
    // The folder field spans columns 0 to 2, so Browse in column 3 stands under the file types
    // button.
    filesLayout->addWidget(folderEdit_, 1, 0, 1, 3);
    filesLayout->addWidget(browseButton_, 1, 3);
    // Column 1 is an empty gap between the event list and the mask: it takes all extra width and
    // never shrinks below 24 pixels.
    filesLayout->setColumnStretch(1, 1);
    filesLayout->setColumnMinimumWidth(1, 24);

    auto* commandBox = new QGroupBox(tr("Command to Execute"), this);
    commandBox->setObjectName("commandBox");
    runModeCombo_ =
        makeList({tr("run for each file  (recommended)"), tr("run once using all filenames as a parameter")},
                 "runModeCombo", commandBox);
    testButton_ = makeSpeedButton(testIcon(), tr("Test Command"), "testButton",
                                  QKeySequence(Qt::ALT | Qt::Key_T), commandBox);
    commandEdit_ = new QLineEdit(commandBox);
    commandEdit_->setObjectName("commandEdit");
    examplesButton_ = makeSpeedButton(examplesIcon(), tr("Examples"), "examplesButton",
                                      QKeySequence(Qt::ALT | Qt::Key_E), commandBox);
    auto* commandLayout = new QGridLayout(commandBox);
    commandLayout->setContentsMargins(12, 10, 12, 12);
    commandLayout->setVerticalSpacing(10);
    commandLayout->addWidget(runModeCombo_, 0, 0);
    commandLayout->addWidget(testButton_, 0, 1, Qt::AlignLeft);
    // Column 2 stretches, so the test button stays next to the run mode list while the command
    // field takes the full width.
    commandLayout->addWidget(commandEdit_, 1, 0, 1, 3);
    commandLayout->addWidget(examplesButton_, 1, 3);
    commandLayout->setColumnStretch(2, 1);

    saveButton_ = makeButton(tr("&Save"), "saveButton");
    cancelButton_ = makeButton(tr("&Cancel"), "cancelButton");
    auto* buttons = new QHBoxLayout;
    // Equal 44-pixel insets with a stretch between them push Save to the left and Cancel to the
    // right.
    buttons->addSpacing(44);
    buttons->addWidget(saveButton_);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addSpacing(44);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    layout->addWidget(filesBox);
    layout->addWidget(commandBox);
    // Why Save is greyed, in the dialog's own colours; empty while it is offered.
    refusalLabel_ = new QLabel(this);
    refusalLabel_->setObjectName("refusalLabel");
    refusalLabel_->setWordWrap(true);
    refusalLabel_->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(refusalLabel_);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(556, 284);

    // Row by row, each field before the button that helps fill it.
    QWidget* const tabOrder[] = {eventCombo_,     maskCombo_,    fileTypesButton_, folderEdit_,
                                 browseButton_,   runModeCombo_, testButton_,      commandEdit_,
                                 examplesButton_, saveButton_,   cancelButton_};
    // Starting at 1 links each widget to the one before it: eleven widgets give ten setTabOrder
    // calls.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // This must come after every member pointer above is assigned, because it reads them.
    describeControls();

    examplesMenu_ = new QMenu(this);
    examplesMenu_->setObjectName("examplesMenu");
    examplesMenu_->setToolTipsVisible(true);
    // The separator is kept as an anchor: showExamplesMenu inserts the verb items in front of it,
    // so they appear above the fixed items.
    examplesSeparator_ = examplesMenu_->addSeparator();
    QMenu* metaVariableMenu = examplesMenu_->addMenu(tr("Insert &Meta-Variable"));
    metaVariableMenu->setObjectName("metaVariableMenu");
    // QT_TRANSLATE_NOOP only marks the captions for extraction; tr(v.caption) below translates
    // them at run time in the same class context.
    const struct {
        const char* caption;
        const char* variable;
    } variables[] = {{QT_TRANSLATE_NOOP("quorandel::ui::WatcherEditor", "&full filename (%s)"), "%s"},
                     {QT_TRANSLATE_NOOP("quorandel::ui::WatcherEditor", "file's &path (%fp)"), "%fp"},
                     {QT_TRANSLATE_NOOP("quorandel::ui::WatcherEditor", "filename &no path (%fn)"), "%fn"}};
    for (const auto& v : variables) {
        // The lambda outlives this stack array, so it captures its own QString copy of the
        // variable, not the array entry.
        const QString variable = v.variable;
        connect(metaVariableMenu->addAction(tr(v.caption)), &QAction::triggered, this,
                [this, variable] { insertMetaVariable(variable); });
    }
    examplesMenu_->addSeparator();
    for (const auto& example : fixedExampleCommands()) {
        QAction* item = examplesMenu_->addAction(menuCaption(example.caption));
        item->setToolTip(qs(example.command));
        // The command is kept in the action's data; useExample reads it back from there when the
        // item is chosen.
        item->setData(qs(example.command));
        connect(item, &QAction::triggered, this, [this, item] { useExample(item); });
    }

    // textChanged also fires for setText from code, so showValues, setCommandText, chooseFileType
    // and the folder picker all store their values through these handlers.
    connect(folderEdit_, &QLineEdit::textChanged, this, &WatcherEditor::onFolderEdited);
    connect(commandEdit_, &QLineEdit::textChanged, this, &WatcherEditor::onCommandEdited);
    connect(maskCombo_, &QComboBox::editTextChanged, this, &WatcherEditor::onMaskEdited);
    // A file written by hand may select none; Save waits for a choice.
    connect(eventCombo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // A combo with nothing selected reports -1; that index is stored as it is, and saveRefusal
        // decides whether Save is offered.
        definition_.setEventIndex(index);
        updateButtons();
    });
    connect(runModeCombo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        definition_.setRunModeIndex(index);
        updateButtons();
    });
    connect(browseButton_, &QToolButton::clicked, this, &WatcherEditor::browseForFolder);
    connect(fileTypesButton_, &QToolButton::clicked, this, &WatcherEditor::chooseFileType);
    connect(examplesButton_, &QToolButton::clicked, this, &WatcherEditor::showExamplesMenu);
    connect(testButton_, &QToolButton::clicked, this, &WatcherEditor::testCommand);
    connect(saveButton_, &QPushButton::clicked, this, &WatcherEditor::save);
    connect(cancelButton_, &QPushButton::clicked, this, &WatcherEditor::cancel);
}

// Each name and description pair goes to describeControl, in the same order as the tab order.
void WatcherEditor::describeControls() {
    // A screen reader would otherwise call every control of a group by the group's title.
    const struct {
        QWidget* control;
        QString name;
        QString description;
    } controls[] = {
        {eventCombo_, tr("Events"), tr("Which files run the command: new files, changed files, or both.")},
        {maskCombo_, tr("File Type Mask"), tr("The names of the files that count, such as *.jpg.")},
        {fileTypesButton_, tr("Desktop File Types"),
         tr("Chooses the mask from the file types the desktop knows.")},
        {folderEdit_, tr("Folder"), tr("The folder to watch; its subfolders are not watched.")},
        {browseButton_, tr("Browse"), tr("Chooses the folder to watch in a folder picker.")},
        {runModeCombo_, tr("Run mode"),
         tr("Whether the command runs once for each file or once with all file names.")},
        {testButton_, tr("Test Command"), tr("Runs the command on a file of the folder before saving.")},
        {commandEdit_, tr("Command"),
         tr("The command to run; %s stands for the file, %fp for its folder, %fn for its name.")},
        {examplesButton_, tr("Examples"), tr("Offers ready-made commands and inserts the meta-variables.")},
        {saveButton_, tr("Save"), tr("Saves the watcher and closes the editor.")},
        {cancelButton_, tr("Cancel"), tr("Closes the editor without saving.")},
    };
    for (const auto& c : controls)
        describeControl(c.control, c.name, c.description);
}

// Order: refill the masks, replace and load the definition, remember its saved folder, then show
// it in the controls and run the dialog. exec() blocks until Save or Cancel closes the dialog.
int WatcherEditor::show(const std::string& filename) {
    const auto masks = settings_.dropdownFileTypes();
    // Cleared before refilling, so an opening never keeps masks from an earlier one.
    maskCombo_->clear();
    for (const auto& mask : masks)
        maskCombo_->addItem(qs(mask));
    // Every opening starts from a new definition, so nothing of an earlier edit or load carries over:
    // a new watcher starts at "New Files" with the first mask of the list, and a key missing from a
    // watcher's file shows the value the running watcher uses for it.
    definition_ = WatcherDefinition();
    // A new watcher takes the first dropdown mask; with an empty list, the definition's own mask
    // stays.
    if (filename.empty() && !masks.empty())
        definition_.setMask(masks.front());
    definition_.load(filename);
    // Taken right after the load, before any edit, so saveRefusal and canSaveDefinition compare
    // against the folder as it was saved.
    savedFolder_ = filename.empty() ? std::string() : definition_.folder();

    QString caption = tr("Edit Action");
    if (!filename.empty())
        caption += "    [" + isolated(filenameToCaption(filename)) + "]";
    setWindowTitle(caption);
    showValues();
    // resetForShow drops the verbs of an earlier opening and stores the folder field once more,
    // refreshing Save and Test after all values are shown.
    resetForShow();
    eventCombo_->setFocus();
    // Returns Accepted only through save's accept(); Cancel and closing the window give Rejected.
    return exec();
}

void WatcherEditor::showValues() {
    // The controls take the definition's values; their change handlers store the same values back.
    eventCombo_->setCurrentIndex(definition_.eventIndex());
    maskCombo_->setEditText(qs(definition_.mask()));
    folderEdit_->setText(qs(definition_.folder()));
    runModeCombo_->setCurrentIndex(definition_.runModeIndex());
    commandEdit_->setText(qs(definition_.command()));
    // setCurrentIndex emits no change signal when the index is already current, so the buttons are
    // refreshed here and not left to the handlers.
    updateButtons();
}

void WatcherEditor::resetForShow() {
    verbCommands_.clear();
    onFolderEdited();
}

void WatcherEditor::updateButtons() {
    // An empty refusal means Save is allowed; a non-empty one is both the label text and the
    // reason added for screen readers.
    const std::string refusal = saveRefusal(definition_, savedFolder_);
    saveButton_->setEnabled(refusal.empty());
    refusalLabel_->setText(qs(refusal));
    // A greyed Save tells a screen reader why, as the label below the groups tells the eye.
    const QString saves = tr("Saves the watcher and closes the editor.");
    // With a refusal text R, the description becomes "Saves the watcher and closes the editor. R".
    saveButton_->setAccessibleDescription(refusal.empty() ? saves : saves + ' ' + qs(refusal));
    // Test follows its own rule, canTestCommand, so it can be enabled while Save is greyed.
    testButton_->setEnabled(canTestCommand(definition_));
}

void WatcherEditor::onFolderEdited() {
    // The whole field is stored on each change, so Save and Test follow every keystroke.
    definition_.setFolder(folderEdit_->text().toStdString());
    updateButtons();
}

void WatcherEditor::onCommandEdited() {
    definition_.setCommand(commandEdit_->text().toStdString());
    updateButtons();
}

void WatcherEditor::onMaskEdited() {
    // For an editable combo, currentText is the edit text, whether it was typed or picked from the
    // list.
    definition_.setMask(maskCombo_->currentText().toStdString());
    updateButtons();
}

void WatcherEditor::browseForFolder() {
    // A stack dialog, destroyed on return, and modal only to this editor's window.
    QFileDialog folderDialog(this);
    folderDialog.setObjectName("folderDialog");
    folderDialog.setWindowModality(Qt::WindowModal);
    folderDialog.setFileMode(QFileDialog::Directory);
    folderDialog.setOption(QFileDialog::ShowDirsOnly);
    // A cancelled picker leaves the folder field unchanged.
    if (folderDialog.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = folderDialog.selectedFiles();
    if (!chosen.isEmpty())
        folderEdit_->setText(chosen.front());
}

void WatcherEditor::chooseFileType() {
    // An empty answer means no type was chosen, and the mask stays as it is.
    const std::string type = fileTypes_.getType();
    if (!type.empty())
        maskCombo_->setEditText(qs(type));
}

void WatcherEditor::showExamplesMenu() {
    // The items from the previous press are removed first, so repeated presses never pile up
    // verbs.
    for (QAction* item : addedItems_) {
        examplesMenu_->removeAction(item);
        // A submenu's item belongs to the submenu and goes with it.
        if (QMenu* submenu = item->menu())
            delete submenu;
        else
            delete item;
    }
    addedItems_.clear();
    // Emptied before the lookup, so if the lookup throws, no old verbs stay behind: the error is
    // shown and the menu still opens with its fixed items.
    verbCommands_.clear();
    try {
        // The verbs come from the file types lookup for the mask currently in the mask field.
        verbCommands_ = examplesVerbCommands(fileTypes_.lookup(), maskCombo_->currentText().toStdString());
    } catch (const std::exception& e) {
        showError(this, qs(e.what()));
    }

    if (!verbCommands_.empty()) {
        // The verbs themselves, then "Explorer Code" with their command lines, in front of the fixed items.
        auto* explorerCode = new QMenu(tr("Explorer Code"), examplesMenu_);
        explorerCode->setObjectName("ExplorerCode");
        explorerCode->setToolTipsVisible(true);
        // Each verb gets two items: one at the top level, and one under "Explorer Code" whose data
        // is the verb's index in verbCommands_.
        for (std::size_t i = 0; i < verbCommands_.size(); ++i) {
            const std::string verb = verbCommands_[i].verb;
            // Owned by examplesMenu_ and recorded in addedItems_, so the next press deletes it.
            auto* verbItem = new QAction(menuCaption(explorerVerbCommand(verb)), examplesMenu_);
            verbItem->setData(qs(verb));
            connect(verbItem, &QAction::triggered, this, [this, verbItem] { useVerb(verbItem); });
            examplesMenu_->insertAction(examplesSeparator_, verbItem);
            addedItems_.push_back(verbItem);

            QAction* codeItem = explorerCode->addAction(menuCaption(verb));
            // The index, not the command, is stored; useVerbCommand checks it against the current
            // list.
            codeItem->setData(static_cast<int>(i));
            codeItem->setToolTip(qs(verbCommands_[i].command));
            connect(codeItem, &QAction::triggered, this, [this, codeItem] { useVerbCommand(codeItem); });
        }
        QAction* codeMenuItem = explorerCode->menuAction();
        // Final order: the verbs, "Explorer Code", the separator, the meta-variable submenu, a
        // separator, then the fixed examples.
        examplesMenu_->insertAction(examplesSeparator_, codeMenuItem);
        // Only the submenu's action is recorded; deleting the submenu at the next press also takes
        // its code items.
        addedItems_.push_back(codeMenuItem);
    }
    // Beside the button: the menu's top left at the button's top right.
    examplesMenu_->popup(examplesButton_->mapToGlobal(QPoint(examplesButton_->width(), 0)));
}

void WatcherEditor::useVerb(QAction* item) {
    setCommandText(explorerVerbCommand(item->data().toString().toStdString()));
    // The run mode is set to one run per file; the combo's handler stores it and refreshes the
    // buttons.
    runModeCombo_->setCurrentIndex(WatcherDefinition::kActionEachFile);
}

void WatcherEditor::useVerbCommand(QAction* item) {
    const int index = item->data().toInt();
    // An index outside the current verb list does nothing.
    if (index < 0 || index >= static_cast<int>(verbCommands_.size()))
        return;
    setCommandText(explorerCodeCommand(verbCommands_[index].command));
}

void WatcherEditor::useExample(QAction* item) {
    setCommandText(item->data().toString().toStdString());
}

void WatcherEditor::setCommandText(const std::string& command) {
    // Goes through onCommandEdited, so the definition and the buttons follow.
    commandEdit_->setText(qs(command));
}

void WatcherEditor::insertMetaVariable(const QString& variable) {
    // From elsewhere in the dialog a variable is appended rather than put in front of the command.
    if (focusWidget() != commandEdit_ && !commandEdit_->text().isEmpty() &&
        commandEdit_->cursorPosition() == 0)
        commandEdit_->end(false);
    // The variable is inserted in double quotes: %fn becomes "%fn".
    commandEdit_->insert('"' + variable + '"');
}

void WatcherEditor::testCommand() {
    std::string answer;
    try {
        // The test dialog gets the definition's command, folder and match mask, and returns either
        // a command to use or an empty string.
        answer = test_.show(definition_.command(), definition_.folder(), definition_.matchMask());
    } catch (const std::exception& e) {
        showError(this, qs(e.what()));
        return;
    }
    // An empty answer keeps the command as it was.
    if (!answer.empty())
        setCommandText(answer);
}

void WatcherEditor::save() {
    // The same rules as the greyed Save are checked again here, so a refused definition is never
    // written.
    if (!canSaveDefinition(definition_, savedFolder_))
        return;
    try {
        // If writing fails, the error is shown and the editor stays open with the edits kept.
        definition_.saveEdit();
    } catch (const std::exception& e) {
        showError(this, qs(e.what()));
        return;
    }
    // Makes show() return QDialog::Accepted.
    accept();
}

void WatcherEditor::cancel() {
    reject();
}

} // namespace quorandel::ui
