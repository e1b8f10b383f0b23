#include "ui/FileTypesDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

namespace quorandel::ui {

FileTypesDialog::FileTypesDialog(platform::FileTypes& types, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      lookup_(types) {
    setObjectName("frmFileTypes");
    setWindowTitle("Desktop File Types");

    auto* pnl1 = new QWidget(this);
    pnl1->setObjectName("pnl1");
    txtFind = new QLineEdit(pnl1);
    txtFind->setObjectName("txtFind");
    txtFind->setPlaceholderText("Find an extension");
    txtFind->setMinimumWidth(169);
    auto* panelLayout = new QHBoxLayout(pnl1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(txtFind);
    panelLayout->addStretch(1);

    lbTypes = new QListWidget(this);
    lbTypes->setObjectName("lbTypes");
    lbTypes->setSelectionMode(QAbstractItemView::SingleSelection);
    lbTypes->setUniformItemSizes(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(pnl1);
    layout->addWidget(lbTypes, 1);
    resize(484, 469);

    connect(txtFind, &QLineEdit::textChanged, this, &FileTypesDialog::txtFindChange);
    // A click or a double click chooses; arrow keys only move the selection.
    connect(lbTypes, &QListWidget::itemClicked, this, &FileTypesDialog::lbTypesClick);
    connect(lbTypes, &QListWidget::itemDoubleClicked, this, &FileTypesDialog::lbTypesClick);
    txtFind->installEventFilter(this);
    lbTypes->installEventFilter(this);
}

std::string FileTypesDialog::getType() {
    if (exec() != QDialog::Accepted)
        return {};
    const auto selected = lbTypes->selectedItems();
    return selected.isEmpty() ? std::string() : "." + selected.front()->text().toStdString();
}

void FileTypesDialog::getCommands(const std::string& fileType, std::vector<std::string>& sl) const {
    lookup_.getCommands(fileType, sl);
}

void FileTypesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void FileTypesDialog::FormShow() {
    lbTypes->clear();
    lines_ = lookup_.listTypes();
    for (const auto& line : lines_)
        lbTypes->addItem(QString::fromStdString(line));
    lbTypes->setCurrentRow(-1);
    lbTypes->clearSelection();
    txtFind->setFocus();
}

void FileTypesDialog::txtFindChange() {
    const int row = FileTypesLookup::findType(lines_, txtFind->text().toStdString());
    if (row < 0) {
        lbTypes->setCurrentRow(-1);
        lbTypes->clearSelection();
        return;
    }
    lbTypes->setCurrentRow(row);
    lbTypes->scrollToItem(lbTypes->item(row));
}

void FileTypesDialog::lbTypesClick() {
    if (!lbTypes->selectedItems().isEmpty())
        accept();
}

bool FileTypesDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        lbTypesClick();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // From the search box the list's own keys move its selection.
        if (watched == txtFind) {
            if (lbTypes->currentRow() < 0 && lbTypes->count() > 0) {
                lbTypes->setCurrentRow(0);
                return true;
            }
            QApplication::sendEvent(lbTypes, event);
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quorandel::ui
