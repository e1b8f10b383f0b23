// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ButtonClosedDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace quorandel::ui {

// CustomizeWindowHint with only a title hint leaves the title bar without a close button.
ButtonClosedDialog::ButtonClosedDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}

QPushButton* ButtonClosedDialog::makeButton(const QString& caption, const QString& name) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    // Neither auto-default nor default, so Enter never presses a button that lacks focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setMinimumWidth(75);
    return button;
}

void ButtonClosedDialog::keyPressEvent(QKeyEvent* event) {
    // Esc is accepted and dropped, so QDialog's handler never calls reject.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ButtonClosedDialog::closeEvent(QCloseEvent* event) {
    // Every close request, from the window manager or Alt+F4, is ignored, so only the dialog's own
    // buttons close it.
    event->ignore();
}

} // namespace quorandel::ui
