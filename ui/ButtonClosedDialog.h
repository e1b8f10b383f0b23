// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QPushButton;

namespace quorandel::ui {

// A dialog that only its own buttons close: Esc, the close box and Alt+F4 do nothing, and the title bar
// asks for no close button.
class ButtonClosedDialog : public QDialog {
public:
    explicit ButtonClosedDialog(QWidget* parent = nullptr);

protected:
    // Enter must not press a button either, so none is a default one.
    QPushButton* makeButton(const QString& caption, const QString& name);

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

} // namespace quorandel::ui
