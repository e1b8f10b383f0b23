#include "ui/WatcherEditor.h"

#include "config/Captions.h"
#include "config/EditorRules.h"
#include "shell/ExamplesMenu.h"
#include "ui/CommandTestDialog.h"
#include "ui/EditorIcons.h"
#include "ui/FileTypesDialog.h"
#include "ui/MessageBoxes.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorandel::ui {
namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A menu caption shows its text as it is: "&" is no accelerator mark.
QString menuCaption(const std::string& text) {
    return qs(text).replace('&', "&&");
}

QToolButton* makeSpeedButton(const QIcon& icon, const QString& hint, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(icon);
    button->setIconSize(QSize(18, 18));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QComboBox* makeList(const QStringList& items, const QString& name, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->addItems(items);
    list->setMinimumWidth(281);
    return list;
}

} // namespace

WatcherEditor::WatcherEditor(const Settings& settings, FileTypesDialog& fileTypes, CommandTestDialog& test,
                             QWidget* parent)
    : ButtonClosedDialog(parent), settings_(settings), fileTypes_(fileTypes), test_(test) {
    setObjectName("frmEdit");
    setWindowTitle("Edit Action");

    auto* GroupBox1 = new QGroupBox("Files to monitor", this);
    GroupBox1->setObjectName("GroupBox1");
    cbxEvent = makeList({"New Files", "Changed Files", "New or Changed Files"}, "cbxEvent", GroupBox1);
    cbxType = new QComboBox(GroupBox1);
    cbxType->setObjectName("cbxType");
    cbxType->setEditable(true);
    cbxType->setInsertPolicy(QComboBox::NoInsert);
    cbxType->setToolTip("File Type Mask");
    cbxType->setMinimumWidth(145);
    btnFileType = makeSpeedButton(fileTypesIcon(), "Desktop File Types", "btnFileType", GroupBox1);
    txtFolder = new QLineEdit(GroupBox1);
    txtFolder->setObjectName("txtFolder");
    txtFolder->setToolTip("Folder");
    btnBrowse = makeSpeedButton(browseIcon(), "Browse", "btnBrowse", GroupBox1);
    auto* filesLayout = new QGridLayout(GroupBox1);
    filesLayout->setContentsMargins(12, 10, 12, 12);
    filesLayout->setVerticalSpacing(10);
    filesLayout->addWidget(cbxEvent, 0, 0);
    filesLayout->addWidget(cbxType, 0, 2);
    filesLayout->addWidget(btnFileType, 0, 3);
    filesLayout->addWidget(txtFolder, 1, 0, 1, 3);
    filesLayout->addWidget(btnBrowse, 1, 3);
    filesLayout->setColumnStretch(1, 1);
    filesLayout->setColumnMinimumWidth(1, 24);

    auto* GroupBox4 = new QGroupBox("Command to Execute", this);
    GroupBox4->setObjectName("GroupBox4");
    cbxAction = makeList({"run for each file  (recommended)", "run once using all filenames as a parameter"},
                         "cbxAction", GroupBox4);
    btnTest = makeSpeedButton(testIcon(), "Test Command", "btnTest", GroupBox4);
    txtCommand = new QLineEdit(GroupBox4);
    txtCommand->setObjectName("txtCommand");
    btnExamples = makeSpeedButton(examplesIcon(), "Examples", "btnExamples", GroupBox4);
    auto* commandLayout = new QGridLayout(GroupBox4);
    commandLayout->setContentsMargins(12, 10, 12, 12);
    commandLayout->setVerticalSpacing(10);
    commandLayout->addWidget(cbxAction, 0, 0);
    commandLayout->addWidget(btnTest, 0, 1, Qt::AlignLeft);
    commandLayout->addWidget(txtCommand, 1, 0, 1, 3);
    commandLayout->addWidget(btnExamples, 1, 3);
    commandLayout->setColumnStretch(2, 1);

    btnSave = makeButton("&Save", "btnSave");
    Button2 = makeButton("&Cancel", "Button2");
    auto* buttons = new QHBoxLayout;
    buttons->addSpacing(44);
    buttons->addWidget(btnSave);
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addSpacing(44);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox4);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(556, 284);

    setTabOrder(cbxEvent, cbxType);
    setTabOrder(cbxType, txtFolder);
    setTabOrder(txtFolder, cbxAction);
    setTabOrder(cbxAction, txtCommand);
    setTabOrder(txtCommand, btnSave);
    setTabOrder(btnSave, Button2);

    pmExamples = new QMenu(this);
    pmExamples->setObjectName("pmExamples");
    pmExamples->setToolTipsVisible(true);
    N1 = pmExamples->addSeparator();
    QMenu* InsertMetaVariable1 = pmExamples->addMenu("Insert Meta-Variable");
    InsertMetaVariable1->setObjectName("InsertMetaVariable1");
    const struct {
        const char* caption;
        const char* variable;
    } variables[] = {
        {"full filename (%s)", "%s"}, {"file's path (%fp)", "%fp"}, {"filename no path (%fn)", "%fn"}};
    for (const auto& v : variables) {
        const QString variable = v.variable;
        connect(InsertMetaVariable1->addAction(v.caption), &QAction::triggered, this,
                [this, variable] { insertMetaVariable(variable); });
    }
    pmExamples->addSeparator();
    for (const auto& example : fixedExampleCommands()) {
        QAction* item = pmExamples->addAction(menuCaption(example.caption));
        item->setToolTip(qs(example.command));
        item->setData(qs(example.command));
        connect(item, &QAction::triggered, this, [this, item] { MIClick(item); });
    }

    connect(txtFolder, &QLineEdit::textChanged, this, &WatcherEditor::txtFolderChange);
    connect(txtCommand, &QLineEdit::textChanged, this, &WatcherEditor::txtCommandChange);
    connect(cbxType, &QComboBox::editTextChanged, this, &WatcherEditor::cbxTypeChange);
    connect(cbxEvent, &QComboBox::currentIndexChanged, this,
            [this](int index) { definition_.setEventIndex(index); });
    connect(cbxAction, &QComboBox::currentIndexChanged, this,
            [this](int index) { definition_.setRunModeIndex(index); });
    connect(btnBrowse, &QToolButton::clicked, this, &WatcherEditor::btnBrowseClick);
    connect(btnFileType, &QToolButton::clicked, this, &WatcherEditor::btnFileTypeClick);
    connect(btnExamples, &QToolButton::clicked, this, &WatcherEditor::btnExamplesClick);
    connect(btnTest, &QToolButton::clicked, this, &WatcherEditor::btnTestClick);
    connect(btnSave, &QPushButton::clicked, this, &WatcherEditor::saveEdit);
    connect(Button2, &QPushButton::clicked, this, &WatcherEditor::Button2Click);
}

int WatcherEditor::show(const std::string& filename) {
    const auto masks = settings_.dropdownFileTypes();
    cbxType->clear();
    for (const auto& mask : masks)
        cbxType->addItem(qs(mask));
    // Every opening starts from a new definition, so nothing of an earlier edit or load carries over:
    // a new watcher starts at "New Files" with the first mask of the list, and a key missing from a
    // watcher's file shows the value the running watcher uses for it.
    definition_ = WatcherDefinition();
    if (filename.empty() && !masks.empty())
        definition_.setMask(masks.front());
    definition_.load(filename);

    QString caption = "Edit Action";
    if (!filename.empty())
        caption += "    [" + qs(filenameToCaption(filename)) + "]";
    setWindowTitle(caption);
    showValues();
    FormShow();
    cbxEvent->setFocus();
    return exec();
}

void WatcherEditor::showValues() {
    // The controls take the definition's values; their change handlers store the same values back.
    cbxEvent->setCurrentIndex(definition_.eventIndex());
    cbxType->setEditText(qs(definition_.mask()));
    txtFolder->setText(qs(definition_.folder()));
    cbxAction->setCurrentIndex(definition_.runModeIndex());
    txtCommand->setText(qs(definition_.command()));
    updateButtons();
}

void WatcherEditor::FormShow() {
    commandsList.clear();
    txtFolderChange();
}

void WatcherEditor::updateButtons() {
    btnSave->setEnabled(canSaveDefinition(definition_));
    btnTest->setEnabled(canTestCommand(definition_));
}

void WatcherEditor::txtFolderChange() {
    definition_.setFolder(txtFolder->text().toStdString());
    updateButtons();
}

void WatcherEditor::txtCommandChange() {
    definition_.setCommand(txtCommand->text().toStdString());
    updateButtons();
}

void WatcherEditor::cbxTypeChange() {
    definition_.setMask(cbxType->currentText().toStdString());
    updateButtons();
}

void WatcherEditor::btnBrowseClick() {
    QFileDialog fodFolder(this);
    fodFolder.setObjectName("fodFolder");
    fodFolder.setFileMode(QFileDialog::Directory);
    fodFolder.setOption(QFileDialog::ShowDirsOnly);
    if (fodFolder.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = fodFolder.selectedFiles();
    if (!chosen.isEmpty())
        txtFolder->setText(chosen.front());
}

void WatcherEditor::btnFileTypeClick() {
    const std::string type = fileTypes_.getType();
    if (!type.empty())
        cbxType->setEditText(qs(type));
}

void WatcherEditor::btnExamplesClick() {
    for (QAction* item : addedItems_) {
        pmExamples->removeAction(item);
        // A submenu's item belongs to the submenu and goes with it.
        if (QMenu* submenu = item->menu())
            delete submenu;
        else
            delete item;
    }
    addedItems_.clear();
    commandsList.clear();
    try {
        commandsList = examplesCommandsList(fileTypes_.lookup(), cbxType->currentText().toStdString());
    } catch (const std::exception& e) {
        showError(this, qs(e.what()));
    }

    if (!commandsList.empty()) {
        // The verbs themselves, then "Explorer Code" with their command lines, in front of the fixed items.
        auto* explorerCode = new QMenu("Explorer Code", pmExamples);
        explorerCode->setObjectName("ExplorerCode");
        explorerCode->setToolTipsVisible(true);
        for (std::size_t i = 0; i < commandsList.size(); ++i) {
            const std::string verb = commandsListName(commandsList[i]);
            auto* verbItem = new QAction(menuCaption(explorerVerbCommand(verb)), pmExamples);
            verbItem->setData(qs(verb));
            connect(verbItem, &QAction::triggered, this, [this, verbItem] { MIExplorerVerbClick(verbItem); });
            pmExamples->insertAction(N1, verbItem);
            addedItems_.push_back(verbItem);

            QAction* codeItem = explorerCode->addAction(menuCaption(verb));
            codeItem->setData(static_cast<int>(i));
            codeItem->setToolTip(qs(commandsListValue(commandsList[i])));
            connect(codeItem, &QAction::triggered, this, [this, codeItem] { MIExplorerCodeClick(codeItem); });
        }
        QAction* codeMenuItem = explorerCode->menuAction();
        pmExamples->insertAction(N1, codeMenuItem);
        addedItems_.push_back(codeMenuItem);
    }
    // Beside the button: the menu's top left at the button's top right.
    pmExamples->popup(btnExamples->mapToGlobal(QPoint(btnExamples->width(), 0)));
}

void WatcherEditor::MIExplorerVerbClick(QAction* item) {
    setCommandText(explorerVerbCommand(item->data().toString().toStdString()));
    cbxAction->setCurrentIndex(WatcherDefinition::kActionEachFile);
}

void WatcherEditor::MIExplorerCodeClick(QAction* item) {
    const int index = item->data().toInt();
    if (index < 0 || index >= static_cast<int>(commandsList.size()))
        return;
    setCommandText(explorerCodeCommand(commandsListValue(commandsList[index])));
}

void WatcherEditor::MIClick(QAction* item) {
    setCommandText(item->data().toString().toStdString());
}

void WatcherEditor::setCommandText(const std::string& command) {
    txtCommand->setText(qs(command));
}

void WatcherEditor::insertMetaVariable(const QString& variable) {
    // From elsewhere in the dialog a variable is appended rather than put in front of the command.
    if (focusWidget() != txtCommand && !txtCommand->text().isEmpty() && txtCommand->cursorPosition() == 0)
        txtCommand->end(false);
    txtCommand->insert('"' + variable + '"');
}

void WatcherEditor::btnTestClick() {
    std::string answer;
    try {
        answer = test_.show(definition_.command(), definition_.folder(), definition_.matchMask());
    } catch (const std::exception& e) {
        showError(this, qs(e.what()));
        return;
    }
    if (!answer.empty())
        setCommandText(answer);
}

void WatcherEditor::saveEdit() {
    if (!canSaveDefinition(definition_))
        return;
    try {
        definition_.saveEdit();
    } catch (const std::exception& e) {
        showError(this, qs(e.what()));
        return;
    }
    accept();
}

void WatcherEditor::Button2Click() {
    reject();
}

} // namespace quorandel::ui
