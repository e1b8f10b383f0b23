#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QPushButton>

namespace quorandel::ui {
namespace {

QString title() {
    return QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Quorandel")
                                                            : QApplication::applicationDisplayName();
}

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, title(), text, QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

} // namespace

void showNotice(QWidget* parent, const QString& text) {
    showBox(parent, QMessageBox::Information, text);
}

void showError(QWidget* parent, const QString& text) {
    showBox(parent, QMessageBox::Critical, text);
}

QMessageBox::StandardButton askQuestion(QWidget* parent, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton,
                                        QMessageBox::StandardButton escapeAnswer) {
    QMessageBox box(QMessageBox::Question, title(), text, buttons, parent);
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(escapeAnswer);
    const int answer = box.exec();
    // The close box answers the escape button; anything not a button counts as it too.
    if (box.clickedButton() == nullptr)
        return escapeAnswer;
    return static_cast<QMessageBox::StandardButton>(answer);
}

void QtUserMessages::showMessage(const std::string& text) {
    showNotice(parent_, QString::fromStdString(text));
}

bool QtUserMessages::confirm(const std::string& text, bool defaultAnswer) {
    return askQuestion(parent_, QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No,
                       defaultAnswer ? QMessageBox::Yes : QMessageBox::No,
                       QMessageBox::No) == QMessageBox::Yes;
}

} // namespace quorandel::ui
