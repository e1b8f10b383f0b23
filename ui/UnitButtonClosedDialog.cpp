/*
 * A dialog base whose window cannot be closed from outside, with helpers for buttons that never
 * act as the default. The constructor leaves out the close-button hint, keyPressEvent swallows the
 * Cancel key, and closeEvent refuses every close request, so subclasses must end the dialog from
 * their own button handlers.
 */
#include "ui/UnitButtonClosedDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

namespace quorandel::ui {

// CustomizeWindowHint with only WindowTitleHint tells the window manager to draw a title but no
// close button.
TButtonClosedDialog::TButtonClosedDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {}

QPushButton* TButtonClosedDialog::makeButton(const QString& caption, const QString& name) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    // With both default and autoDefault off, Enter presses no button merely because it is the
    // default.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setMinimumWidth(75);
    return button;
}

void TButtonClosedDialog::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TButtonClosedDialog::closeEvent(QCloseEvent* event) {
    // Ignoring keeps the dialog open when Alt+F4 or the window manager asks it to close.
    event->ignore();
}

} // namespace quorandel::ui
