// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QString;
class QWidget;

namespace quorandel::ui {

// Gives a control the name and description a screen reader says; a combo box's drop-down list and text
// box get the same name.
void describeControl(QWidget* control, const QString& name, const QString& description);

// Lets a screen reader call a combo box by its accessible name. Qt on Linux names a combo box by its
// current value and leaves the name to a label beside it; our boxes have no such labels. Call before the
// first combo box is made; calling again does nothing.
void useNamedComboBoxes();

} // namespace quorandel::ui
