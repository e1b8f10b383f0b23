#include "ui/UnitButtonClosedDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace quorandel::ui {

TButtonClosedDialog::TButtonClosedDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}

void TButtonClosedDialog::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TButtonClosedDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace quorandel::ui
