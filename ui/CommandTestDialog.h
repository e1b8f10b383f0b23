// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/FolderListing.h"
#include "pipeline/CommandRunner.h"
#include "platform/Directory.h"
#include "ui/ButtonClosedDialog.h"

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorandel::ui {

// The command test dialog: runs a command on a file already in the folder, as a watcher would, and
// hands the edited command back.
class CommandTestDialog : public ButtonClosedDialog {
    Q_OBJECT
public:
    // directory lists the folder's files; runner formats and launches the command as the watchers do
    // (LauncherRunner in the program). Both must outlive the dialog.
    CommandTestDialog(platform::Directory& directory, CommandRunner& runner, QWidget* parent = nullptr);

    using QDialog::show;
    // Runs the dialog modally on the files of folder that match fileType (such as "*.txt"). Returns the
    // command box's text after Update, "" after Cancel. Raises the listing's error (a missing folder, a
    // malformed mask) before anything is shown.
    std::string show(const std::string& command, const std::string& folder, const std::string& fileType);

protected:
    // Esc is Cancel here: the dialog changes nothing until Update.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setStatus(const QString& text);
    void execute();
    void acceptCommand();
    void cancel();
    void onCommandEdited();

    platform::Directory& directory_;
    CommandRunner& runner_;
    std::string folder_;
    std::vector<ListedFile> files_;
    QLineEdit* commandEdit_;
    QComboBox* fileCombo_;
    QPushButton* executeButton_;
    QPushButton* updateButton_;
    QPushButton* cancelButton_;
    QLabel* statusLabel_;
};

} // namespace quorandel::ui
