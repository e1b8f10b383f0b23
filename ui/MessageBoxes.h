// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UserMessages.h"

#include <QMessageBox>
#include <QString>
#include <functional>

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

// The core's notices and questions: message boxes while the program starts; once it runs unattended,
// nothing that waits for a person, since these come from background work (a dispatch, a timer).
class QtUserMessages final : public platform::UserMessages {
public:
    // Where a notice goes once the program runs: watcher is empty for one about the program as a whole.
    using Unattended = std::function<void(const std::string& watcher, const std::string& text)>;

    explicit QtUserMessages(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }
    void setUnattended(Unattended unattended) { unattended_ = std::move(unattended); }

    void showMessage(const std::string& text) override;
    void showLaunchError(const std::string& watcher, const std::string& commandLine,
                         const std::string& errorText) override;
    // Unattended, the default answer is taken at once.
    bool confirm(const std::string& text, bool defaultAnswer) override;

private:
    QWidget* parent_;
    Unattended unattended_;
};

} // namespace quorandel::ui
