// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QPushButton>

namespace quorandel::ui {
namespace {

// A long path or name has no place to break, and the box would grow past the screen: a zero-width space
// every few characters of a long unbroken run lets it wrap.
QString wrappable(const QString& text) {
    // After 40 characters without a space, a break point goes in. A 100-character path gets one
    // after the 40th and the 80th character.
    constexpr int kLongRun = 40;
    QString out;
    // Room for the text plus one inserted character per 40.
    out.reserve(text.size() + text.size() / kLongRun);
    int run = 0;
    for (const QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        // A break never falls between a surrogate pair. At a high surrogate the run reaches 40 but
        // waits, so the mark follows the low surrogate at run 41.
        if (run >= kLongRun && !c.isHighSurrogate()) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

QString title() {
    // An empty display name falls back to the program's name.
    return QApplication::applicationDisplayName().isEmpty() ? QStringLiteral("Quorandel")
                                                            : QApplication::applicationDisplayName();
}

void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, title(), wrappable(text), QMessageBox::Ok, parent);
    // Window-modal: the box blocks its parent's window rather than the whole application.
    box.setWindowModality(Qt::WindowModal);
    box.setDefaultButton(QMessageBox::Ok);
    // Enter and Esc both answer Ok, so a notice has one way out.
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
    QMessageBox box(QMessageBox::Question, title(), wrappable(text), buttons, parent);
    box.setWindowModality(Qt::WindowModal);
    box.setDefaultButton(defaultButton);
    box.setEscapeButton(escapeAnswer);
    // For standard buttons exec returns the clicked StandardButton's value.
    const int answer = box.exec();
    // The close box answers the escape button; anything not a button counts as it too.
    if (box.clickedButton() == nullptr)
        return escapeAnswer;
    return static_cast<QMessageBox::StandardButton>(answer);
}

void QtUserMessages::showMessage(const std::string& text) {
    // With the unattended callback set, no box opens: the text goes to it with an empty watcher
    // name.
    if (unattended_) {
        unattended_({}, text);
        return;
    }
    showNotice(parent_, QString::fromStdString(text));
}

// Attended, the box shows only the error text. Unattended, the callback gets the watcher and
// "cannot start - <command line>: <error>".
void QtUserMessages::showLaunchError(const std::string& watcher, const std::string& commandLine,
                                     const std::string& errorText) {
    if (!unattended_) {
        showNotice(parent_, QString::fromStdString(errorText));
        return;
    }
    unattended_(watcher, "cannot start - " + commandLine + ": " + errorText);
}

// Unattended, nothing is asked: the text is passed on and defaultAnswer returned. Attended,
// defaultAnswer picks the default button, while Esc and the close box always answer No.
bool QtUserMessages::confirm(const std::string& text, bool defaultAnswer) {
    if (unattended_) {
        unattended_({}, text);
        return defaultAnswer;
    }
    return askQuestion(parent_, QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No,
                       defaultAnswer ? QMessageBox::Yes : QMessageBox::No,
                       QMessageBox::No) == QMessageBox::Yes;
}

} // namespace quorandel::ui
