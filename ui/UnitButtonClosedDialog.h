#pragma once

#include <QDialog>

namespace quorandel::ui {

// A dialog that only its own buttons close: Esc, the close box and Alt+F4 do nothing, and the title bar
// asks for no close button.
class TButtonClosedDialog : public QDialog {
public:
    explicit TButtonClosedDialog(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

} // namespace quorandel::ui
