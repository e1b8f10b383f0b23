#include "ui/CommandTestDialog.h"

#include "pipeline/FormatCommand.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace quorandel::ui {

CommandTestDialog::CommandTestDialog(platform::Directory& directory, CommandRunner& runner, QWidget* parent)
    : ButtonClosedDialog(parent), directory_(directory), runner_(runner) {
    setObjectName("frmTest");
    setWindowTitle("Test Command");

    auto* GroupBox1 = new QGroupBox("Command and file to use", this);
    GroupBox1->setObjectName("GroupBox1");
    txtCommand = new QLineEdit(GroupBox1);
    txtCommand->setObjectName("txtCommand");
    txtCommand->setMinimumWidth(449);
    cbxFiles = new QComboBox(GroupBox1);
    cbxFiles->setObjectName("cbxFiles");
    cbxFiles->setMinimumWidth(228);
    cbxFiles->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* groupLayout = new QGridLayout(GroupBox1);
    groupLayout->setContentsMargins(12, 10, 12, 12);
    groupLayout->setVerticalSpacing(10);
    groupLayout->addWidget(txtCommand, 0, 0, 1, 2);
    groupLayout->addWidget(cbxFiles, 1, 0);
    groupLayout->setColumnStretch(1, 1);

    btnExecute = makeButton("Execute", "btnExecute");
    btnUpdate = makeButton("Update", "btnUpdate");
    btnClose = makeButton("Cancel", "btnClose");

    auto* StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(true);
    statusPanel = new QLabel(StatusBar1);
    statusPanel->setObjectName("statusPanel");
    statusPanel->setMinimumWidth(400);
    StatusBar1->addWidget(statusPanel, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(GroupBox1, 1);
    auto* executeColumn = new QVBoxLayout;
    executeColumn->addSpacing(22);
    executeColumn->addWidget(btnExecute);
    executeColumn->addStretch(1);
    top->addLayout(executeColumn);

    auto* buttons = new QHBoxLayout;
    buttons->addSpacing(24);
    buttons->addWidget(btnUpdate);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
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
    layout->addWidget(StatusBar1);
    resize(600, sizeHint().height());

    setTabOrder(btnUpdate, btnClose);
    setTabOrder(btnClose, btnExecute);
    setTabOrder(btnExecute, txtCommand);
    setTabOrder(txtCommand, cbxFiles);

    connect(btnExecute, &QPushButton::clicked, this, &CommandTestDialog::btnExecuteClick);
    connect(btnUpdate, &QPushButton::clicked, this, &CommandTestDialog::btnUpdateClick);
    connect(btnClose, &QPushButton::clicked, this, &CommandTestDialog::btnCloseClick);
    connect(txtCommand, &QLineEdit::textChanged, this, &CommandTestDialog::txtCommandChange);
}

std::string CommandTestDialog::show(const std::string& command, const std::string& folder,
                                    const std::string& fileType) {
    txtCommand->setText(QString::fromStdString(command));
    cbxFiles->clear();
    files_.clear();
    fFolder = folder;
    files_ = listMatchingFiles(directory_, folder, fileType, false);
    setStatus({});
    if (files_.empty()) {
        setStatus(QString::fromStdString("Warning: No files of type (" + fileType + ") to use for testing."));
    } else {
        for (const auto& file : files_)
            cbxFiles->addItem(QString::fromStdString(fileNamePart(file.path)));
        cbxFiles->setCurrentIndex(0);
    }
    btnUpdate->setEnabled(false);
    // Without a file there is nothing to run the command on.
    btnExecute->setEnabled(!files_.empty());
    btnClose->setFocus();
    return exec() == QDialog::Accepted ? txtCommand->text().toStdString() : std::string();
}

void CommandTestDialog::setStatus(const QString& text) {
    statusPanel->setText(text);
}

void CommandTestDialog::btnExecuteClick() {
    const int index = cbxFiles->currentIndex();
    if (index < 0 || index >= static_cast<int>(files_.size()))
        return;
    // The listed path, not the shown name: a name that is not valid UTF-8 keeps its exact bytes.
    const std::string line = runner_.formatCommand(txtCommand->text().toStdString(), files_[index].path);
    setStatus({});
    if (runner_.executeCommand(line) != 0)
        setStatus("Error detected running command.");
}

void CommandTestDialog::btnUpdateClick() {
    accept();
}

void CommandTestDialog::btnCloseClick() {
    reject();
}

void CommandTestDialog::txtCommandChange() {
    btnUpdate->setEnabled(true);
}

} // namespace quorandel::ui
