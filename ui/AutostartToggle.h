// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <functional>

class QAction;
class QCheckBox;

namespace quorandel::ui {

class MainWindow;

// "Start with the desktop session": a checkable item in the tray icon's menu, and a check box beside
// About while no tray icon is shown. Both show whether the session starts the program, looked up again
// each time they are about to be seen (the menu opens, the window shows or is activated), and write or
// remove the autostart entry.
class AutostartToggle final : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::function<bool()> enabled;
        // Raises with the text to show when the entry cannot be written or removed.
        std::function<void(bool enable)> setEnabled;
    };

    AutostartToggle(MainWindow& window, Services services);

    QAction* action() const { return action_; }
    QCheckBox* checkBox() const { return checkBox_; }
    // Shows the state of the entry as it is now.
    void refresh();
    // What a click on either does.
    void toggle(bool enable);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow& window_;
    Services services_;
    QAction* action_;
    QCheckBox* checkBox_;
};

} // namespace quorandel::ui
