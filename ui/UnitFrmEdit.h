#pragma once

#include "config/UnitSettings.h"
#include "config/UnitWatcherDefinition.h"
#include "ui/UnitButtonClosedDialog.h"

#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace quorandel::ui {

class TfrmFileTypes;
class TfrmTest;

// The watcher editor: creates a watcher or changes one, and helps build its command.
class TfrmEdit : public TButtonClosedDialog {
    Q_OBJECT
public:
    // settings: DROPDOWN_FILE_TYPES fills the mask list. fileTypes: the file types browser, also the
    // source of the examples menu's verbs. test: the command test dialog. All must outlive the editor.
    // Definitions are written to the data folder (GetDataFolder).
    TfrmEdit(const TSettings& settings, TfrmFileTypes& fileTypes, TfrmTest& test, QWidget* parent = nullptr);

    using QDialog::show;
    // Opens the editor modally on a definition file (empty: a new watcher); returns QDialog::Accepted
    // only when the user saved.
    int show(const std::string& filename);

    // The definition being edited. The editor holds its own, so loads made elsewhere while it is open
    // never change it.
    const TWatcherDefinition& definition() const { return definition_; }

private:
    void FormShow();
    void showValues();
    void updateButtons();
    void txtFolderChange();
    void txtCommandChange();
    void cbxTypeChange();
    void btnBrowseClick();
    void btnFileTypeClick();
    void btnExamplesClick();
    void btnTestClick();
    void btnSaveClick();
    void Button2Click();
    void MIClick(QAction* item);
    void MIExplorerVerbClick(QAction* item);
    void MIExplorerCodeClick(QAction* item);
    void insertMetaVariable(const QString& variable);
    void setCommandText(const std::string& command);

    const TSettings& settings_;
    TfrmFileTypes& fileTypes_;
    TfrmTest& test_;
    TWatcherDefinition definition_;
    std::vector<std::string> commandsList;

    QComboBox* cbxEvent;
    QComboBox* cbxType;
    QToolButton* btnFileType;
    QLineEdit* txtFolder;
    QToolButton* btnBrowse;
    QComboBox* cbxAction;
    QToolButton* btnTest;
    QLineEdit* txtCommand;
    QToolButton* btnExamples;
    QPushButton* btnSave;
    QPushButton* Button2;
    QMenu* pmExamples;
    QAction* N1;
    // What the last press of Examples added in front of the fixed items.
    std::vector<QAction*> addedItems_;
};

} // namespace quorandel::ui
