// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FileTypesDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace quorandel::ui {

// Unlike ButtonClosedDialog, this window asks for a close box, and closing it rejects. lookup_ is
// built from types.
FileTypesDialog::FileTypesDialog(platform::FileTypes& types, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      lookup_(types) {
    setObjectName("fileTypesDialog");
    // Modal to its own window only: the tray icon, its menu and the log window stay usable.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Desktop File Types"));

    auto* findPanel = new QWidget(this);
    findPanel->setObjectName("findPanel");
    findEdit_ = new QLineEdit(findPanel);
    findEdit_->setObjectName("findEdit");
    findEdit_->setPlaceholderText(tr("Find an extension"));
    findEdit_->setMinimumWidth(169);
    auto* panelLayout = new QHBoxLayout(findPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(findEdit_);
    panelLayout->addStretch(1);

    typeList_ = new QListWidget(this);
    typeList_->setObjectName("typeList");
    typeList_->setSelectionMode(QAbstractItemView::SingleSelection);
    typeList_->setUniformItemSizes(true);

    findEdit_->setAccessibleName(tr("Find an extension"));
    findEdit_->setAccessibleDescription(tr("Selects the first file type that begins with what you type."));
    typeList_->setAccessibleName(tr("File types"));
    typeList_->setAccessibleDescription(
        tr("The file types the desktop knows; Enter, a click or a double click chooses one as the mask."));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(findPanel);
    layout->addWidget(typeList_, 1);
    resize(484, 469);

    connect(findEdit_, &QLineEdit::textChanged, this, &FileTypesDialog::onFindEdited);
    // A click or a double click chooses; arrow keys only move the selection.
    connect(typeList_, &QListWidget::itemClicked, this, &FileTypesDialog::chooseSelected);
    connect(typeList_, &QListWidget::itemDoubleClicked, this, &FileTypesDialog::chooseSelected);
    // Both widgets are filtered, so Enter and the list keys are handled the same way wherever the
    // focus is.
    findEdit_->installEventFilter(this);
    typeList_->installEventFilter(this);
}

// The chosen row's text gets a leading dot, so "txt" becomes ".txt". Nothing selected after an
// accept also gives "".
std::string FileTypesDialog::getType() {
    if (exec() != QDialog::Accepted)
        return {};
    const auto selected = typeList_->selectedItems();
    return selected.isEmpty() ? std::string() : "." + selected.front()->text().toStdString();
}

// The list is refilled on every showing, so it lists the types the desktop knows at that moment
// and starts with nothing selected.
void FileTypesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fillTypes();
}

void FileTypesDialog::fillTypes() {
    typeList_->clear();
    // lines_ holds the list's rows in the same order, so the row index that findType returns
    // addresses the same item in typeList_.
    lines_ = lookup_.listTypes();
    for (const auto& line : lines_)
        typeList_->addItem(QString::fromStdString(line));
    // With no current row, Enter chooses nothing until a type has been found or picked.
    typeList_->setCurrentRow(-1);
    typeList_->clearSelection();
    findEdit_->setFocus();
}

// A search that matches nothing clears the selection, so Enter cannot choose a type that no longer
// matches what was typed. In single selection mode, setCurrentRow also selects the row.
void FileTypesDialog::onFindEdited() {
    const int row = FileTypesLookup::findType(lines_, findEdit_->text().toStdString());
    if (row < 0) {
        typeList_->setCurrentRow(-1);
        typeList_->clearSelection();
        return;
    }
    typeList_->setCurrentRow(row);
    typeList_->scrollToItem(typeList_->item(row));
}

// This is reached from clicks and from Enter. Without a selection it does nothing and the dialog
// stays open.
void FileTypesDialog::chooseSelected() {
    if (!typeList_->selectedItems().isEmpty())
        accept();
}

bool FileTypesDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    // Enter is consumed in both widgets, so QDialog's own default-button handling never sees it.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        chooseSelected();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // From the search box the list's own keys move its selection.
        if (watched == findEdit_) {
            // The first arrow key pressed with no current row selects the top row instead of
            // moving from it.
            if (typeList_->currentRow() < 0 && typeList_->count() > 0) {
                typeList_->setCurrentRow(0);
                return true;
            }
            // The same event is forwarded to the list, and true keeps the line edit from handling
            // it as well.
            QApplication::sendEvent(typeList_, event);
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quorandel::ui
