// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace quorandel::testing {

// Answers the modal windows that open while it lives, one action per window in order, and records what
// each message box said. Windows beyond the actions are closed, so a forgotten box never hangs a test.
class ModalAnswerer : public QObject {
public:
    using Action = std::function<void(QWidget* modal)>;
    struct Seen {
        QString text;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QString title;
    };

    explicit ModalAnswerer(std::vector<Action> actions = {}) : actions_(std::move(actions)) {
        connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::poll);
        timer_.start(20);
    }

    static Action click(QMessageBox::StandardButton button) {
        return [button](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->button(button)->click();
        };
    }
    static Action close() {
        return [](QWidget* modal) { modal->close(); };
    }
    static Action key(int key) {
        return [key](QWidget* modal) {
            // The default and escape buttons, as the keyboard reaches them.
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                if (key == Qt::Key_Escape && box->escapeButton())
                    box->escapeButton()->click();
                else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && box->defaultButton())
                    box->defaultButton()->click();
            }
        };
    }

    const std::vector<Seen>& seen() const { return seen_; }
    int count() const { return static_cast<int>(seen_.size()); }

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last_)
            return;
        last_ = modal;
        Seen seen;
        seen.title = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.text = box->text();
            seen.defaultButton =
                box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        }
        seen_.push_back(seen);
        const Action action = next_ < actions_.size() ? actions_[next_++] : close();
        QTimer::singleShot(0, modal, [modal, action] { action(modal); });
    }

    std::vector<Action> actions_;
    std::size_t next_ = 0;
    std::vector<Seen> seen_;
    QPointer<QWidget> last_;
    QTimer timer_;
};

} // namespace quorandel::testing
