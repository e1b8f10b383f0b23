// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/Settings.h"
#include "config/WatcherDefinition.h"
#include "shell/FileTypesLookup.h"
#include "ui/ButtonClosedDialog.h"

#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace quorandel::ui {

class FileTypesDialog;
class CommandTestDialog;

// The watcher editor: creates a watcher or changes one, and helps build its command.
class WatcherEditor : public ButtonClosedDialog {
    Q_OBJECT
public:
    // settings: DROPDOWN_FILE_TYPES fills the mask list. fileTypes: the file types browser, also the
    // source of the examples menu's verbs. test: the command test dialog. All must outlive the editor.
    // Definitions are written to the data folder (dataFolderPath).
    WatcherEditor(const Settings& settings, FileTypesDialog& fileTypes, CommandTestDialog& test,
                  QWidget* parent = nullptr);

    using QDialog::show;
    // Opens the editor modally on a definition file (empty: a new watcher); returns QDialog::Accepted
    // only when the user saved.
    int show(const std::string& filename);

    // The definition being edited. The editor holds its own, so loads made elsewhere while it is open
    // never change it.
    const WatcherDefinition& definition() const { return definition_; }

private:
    // Names and descriptions for screen readers.
    void describeControls();
    void resetForShow();
    void showValues();
    void updateButtons();
    void onFolderEdited();
    void onCommandEdited();
    void onMaskEdited();
    void browseForFolder();
    void chooseFileType();
    void showExamplesMenu();
    void testCommand();
    void save();
    void cancel();
    void useExample(QAction* item);
    void useVerb(QAction* item);
    void useVerbCommand(QAction* item);
    void insertMetaVariable(const QString& variable);
    void setCommandText(const std::string& command);

    const Settings& settings_;
    FileTypesDialog& fileTypes_;
    CommandTestDialog& test_;
    WatcherDefinition definition_;
    // The folder of the watcher being edited as it was saved; empty for a new one.
    std::string savedFolder_;
    std::vector<VerbCommand> verbCommands_;

    QComboBox* eventCombo_;
    QComboBox* maskCombo_;
    QToolButton* fileTypesButton_;
    QLineEdit* folderEdit_;
    QToolButton* browseButton_;
    QComboBox* runModeCombo_;
    QToolButton* testButton_;
    QLineEdit* commandEdit_;
    QToolButton* examplesButton_;
    QPushButton* saveButton_;
    QPushButton* cancelButton_;
    QLabel* refusalLabel_;
    QMenu* examplesMenu_;
    QAction* examplesSeparator_;
    // What the last press of Examples added in front of the fixed items.
    std::vector<QAction*> addedItems_;
};

} // namespace quorandel::ui
