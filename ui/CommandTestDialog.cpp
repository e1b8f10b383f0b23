// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/CommandTestDialog.h"

#include "base/NaturalOrder.h"
#include "pipeline/FormatCommand.h"
#include "ui/AccessibleNames.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>

namespace quorandel::ui {

// The widgets are built once here and kept for the dialog's life; each call to show() refills
// them, so the dialog can be shown again with another command and folder.
CommandTestDialog::CommandTestDialog(platform::Directory& directory, CommandRunner& runner, QWidget* parent)
    : ButtonClosedDialog(parent), directory_(directory), runner_(runner) {
    setObjectName("commandTestDialog");
    useNamedComboBoxes();
    // Modal to its own window only: the tray icon, its menu and the log window stay usable.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Test Command"));

    auto* commandBox = new QGroupBox(tr("Command and file to use"), this);
    commandBox->setObjectName("commandBox");
    commandEdit_ = new QLineEdit(commandBox);
    commandEdit_->setObjectName("commandEdit");
    commandEdit_->setMinimumWidth(449);
    fileCombo_ = new QComboBox(commandBox);
    fileCombo_->setObjectName("fileCombo");
    fileCombo_->setMinimumWidth(228);
    // With this policy the box's size does not follow its longest entry, so a long file name does
    // not widen the dialog past the minimum width set above.
    fileCombo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* groupLayout = new QGridLayout(commandBox);
    groupLayout->setContentsMargins(12, 10, 12, 12);
    groupLayout->setVerticalSpacing(10);
    // The command edit spans both columns while the file list takes only the first; stretching the
    // empty second column lets the edit widen with the dialog while the list keeps its own width.
    groupLayout->addWidget(commandEdit_, 0, 0, 1, 2);
    groupLayout->addWidget(fileCombo_, 1, 0);
    groupLayout->setColumnStretch(1, 1);

    executeButton_ = makeButton(tr("Execute"), "executeButton");
    updateButton_ = makeButton(tr("Update"), "updateButton");
    cancelButton_ = makeButton(tr("Cancel"), "cancelButton");

    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName("statusBar");
    statusBar->setSizeGripEnabled(true);
    statusLabel_ = new QLabel(statusBar);
    statusLabel_->setObjectName("statusLabel");
    statusLabel_->setMinimumWidth(400);
    statusBar->addWidget(statusLabel_, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(commandBox, 1);
    auto* executeColumn = new QVBoxLayout;
    executeColumn->addSpacing(22);
    executeColumn->addWidget(executeButton_);
    executeColumn->addStretch(1);
    top->addLayout(executeColumn);

    auto* buttons = new QHBoxLayout;
    buttons->addSpacing(24);
    buttons->addWidget(updateButton_);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addSpacing(24);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(8, 8, 8, 8);
    content->addLayout(top);
    content->addStretch(1);
    content->addSpacing(12);
    content->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(content, 1);
    layout->addWidget(statusBar);
    // The width is fixed at 600 and the height is whatever the layout asks for.
    resize(600, sizeHint().height());

    // Each call links one widget to the next, giving Tab the order Update, Cancel, Execute,
    // command, file.
    setTabOrder(updateButton_, cancelButton_);
    setTabOrder(cancelButton_, executeButton_);
    setTabOrder(executeButton_, commandEdit_);
    setTabOrder(commandEdit_, fileCombo_);

    // A screen reader would otherwise call the command box and the file list by the group's title.
    const struct {
        QWidget* control;
        QString name;
        QString description;
    } controls[] = {
        {commandEdit_, tr("Command"), tr("The command to test; changes are handed back by Update.")},
        {fileCombo_, tr("File"), tr("The file of the folder that Execute runs the command on.")},
        {executeButton_, tr("Execute"), tr("Runs the command on the chosen file.")},
        {updateButton_, tr("Update"), tr("Closes the test and hands the command back to the editor.")},
        {cancelButton_, tr("Cancel"), tr("Closes the test without handing the command back.")},
    };
    for (const auto& c : controls)
        describeControl(c.control, c.name, c.description);
    statusLabel_->setAccessibleDescription(tr("Warnings and errors of the test."));

    connect(executeButton_, &QPushButton::clicked, this, &CommandTestDialog::execute);
    connect(updateButton_, &QPushButton::clicked, this, &CommandTestDialog::acceptCommand);
    connect(cancelButton_, &QPushButton::clicked, this, &CommandTestDialog::cancel);
    // Any edit enables Update. show() sets the command text first and disables Update only
    // afterwards, because setText raises textChanged and would otherwise enable Update before the
    // user has changed anything.
    connect(commandEdit_, &QLineEdit::textChanged, this, &CommandTestDialog::onCommandEdited);
}

// Everything from the last use is reset before the listing. If listMatchingFiles raises, files_
// and the combo are already empty and exec() is never reached.
std::string CommandTestDialog::show(const std::string& command, const std::string& folder,
                                    const std::string& fileType) {
    commandEdit_->setText(QString::fromStdString(command));
    fileCombo_->clear();
    files_.clear();
    folder_ = folder;
    files_ = listMatchingFiles(directory_, folder, fileType, false);
    // As the watcher list sorts its captions, so that a file is found where people look for it.
    std::stable_sort(files_.begin(), files_.end(), [](const ListedFile& a, const ListedFile& b) {
        return naturalLess(fileNamePart(a.path), fileNamePart(b.path));
    });
    // This clears a warning or error left over from an earlier use, before the new state is shown.
    setStatus({});
    if (files_.empty()) {
        setStatus(
            tr("Warning: No files of type (%1) to use for testing.").arg(QString::fromStdString(fileType)));
    } else {
        for (const auto& file : files_)
            fileCombo_->addItem(QString::fromStdString(fileNamePart(file.path)));
        // The combo rows are added in the same order as files_, so a combo index is also an index
        // into files_, which execute() relies on.
        fileCombo_->setCurrentIndex(0);
    }
    updateButton_->setEnabled(false);
    // Without a file there is nothing to run the command on.
    executeButton_->setEnabled(!files_.empty());
    // No button is a default one, so starting on Cancel keeps the first keys typed out of the
    // command box.
    cancelButton_->setFocus();
    // exec() blocks until Update, Cancel or Esc. An accepted empty command also comes back as "",
    // so the caller cannot tell it apart from a cancel.
    return exec() == QDialog::Accepted ? commandEdit_->text().toStdString() : std::string();
}

// The Cancel key sequence (Esc) rejects here and is never passed on, because the base class
// ignores it. Every other key goes to the base.
void CommandTestDialog::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        reject();
        return;
    }
    ButtonClosedDialog::keyPressEvent(event);
}

void CommandTestDialog::setStatus(const QString& text) {
    statusLabel_->setText(text);
}

// The index is -1 when the combo is empty, and the bounds check turns that into a no-op.
void CommandTestDialog::execute() {
    const int index = fileCombo_->currentIndex();
    if (index < 0 || index >= static_cast<int>(files_.size()))
        return;
    // The listed path, not the shown name: a name that is not valid UTF-8 keeps its exact bytes.
    const CommandToRun command =
        runner_.formatCommand(commandEdit_->text().toStdString(), files_[index].path);
    // The old message is cleared before the run, so an earlier error does not stay shown after a
    // run that succeeds. A true result from executeCommand is shown as an error.
    setStatus({});
    if (runner_.executeCommand(command))
        setStatus(tr("Error detected running command."));
}

// accept() makes exec() return Accepted, which makes show() return the command text.
void CommandTestDialog::acceptCommand() {
    accept();
}

// reject() makes show() return "".
void CommandTestDialog::cancel() {
    reject();
}

void CommandTestDialog::onCommandEdited() {
    updateButton_->setEnabled(true);
}

} // namespace quorandel::ui
