// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/FileTypesLookup.h"

#include <QDialog>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace quorandel::ui {

// The file types browser: every extension the desktop knows, found by typing; gives the editor its
// mask and the verbs of a file type.
class FileTypesDialog : public QDialog {
    Q_OBJECT
public:
    // types: the desktop's file types (GioFileTypes in the program); it must outlive the window.
    explicit FileTypesDialog(platform::FileTypes& types, QWidget* parent = nullptr);

    // Shows the window modally. Returns "." and the extension the user chose (Enter, a click or a double
    // click on a line), or "" when the window was closed with Esc or its close box.
    std::string getType();
    const FileTypesLookup& lookup() const { return lookup_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillTypes();
    void onFindEdited();
    void chooseSelected();

    FileTypesLookup lookup_;
    std::vector<std::string> lines_;
    QLineEdit* findEdit_;
    QListWidget* typeList_;
};

} // namespace quorandel::ui
