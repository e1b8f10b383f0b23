#pragma once

#include "platform/UserMessages.h"

#include <QMessageBox>
#include <QString>

class QWidget;

namespace quorandel::ui {

// Every box of the program goes through here, so each has its default button said out loud.
// Titles are the application's title.
void showNotice(QWidget* parent, const QString& text);
void showError(QWidget* parent, const QString& text);
// A modal question; Esc and the close box give `escapeAnswer`.
QMessageBox::StandardButton askQuestion(QWidget* parent, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton,
                                        QMessageBox::StandardButton escapeAnswer);

// The core's notices and questions as message boxes.
class QtUserMessages final : public platform::UserMessages {
public:
    explicit QtUserMessages(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    void showMessage(const std::string& text) override;
    bool confirm(const std::string& text, bool defaultAnswer) override;

private:
    QWidget* parent_;
};

} // namespace quorandel::ui
