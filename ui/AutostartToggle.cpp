// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AutostartToggle.h"

#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <exception>

namespace quorandel::ui {

namespace {
// Marked for translation under the class's context and translated later through tr(kText), so the
// menu item, check box and accessible name share one text.
const char* const kText =
    QT_TRANSLATE_NOOP("quorandel::ui::AutostartToggle", "Start with the desktop session");
}

AutostartToggle::AutostartToggle(MainWindow& window, Services services)
    : QObject(&window), window_(window), services_(std::move(services)) {
    QMenu* menu = window.trayMenu();
    action_ = new QAction(tr(kText), menu);
    action_->setCheckable(true);
    // After "Show Quorandel", before the separator and "Quit".
    const auto actions = menu->actions();
    // Inserting before the second action places the item after the first; with fewer than two
    // actions, a null position appends it.
    menu->insertAction(actions.size() > 1 ? actions.at(1) : nullptr, action_);
    connect(action_, &QAction::triggered, this, &AutostartToggle::toggle);
    // The state is read again each time the menu opens, so a change made outside the program shows
    // there.
    connect(menu, &QMenu::aboutToShow, this, &AutostartToggle::refresh);

    QPushButton* about = window.aboutButton();
    checkBox_ = new QCheckBox(tr(kText), about->parentWidget());
    checkBox_->setObjectName(QStringLiteral("cbxAutostart"));
    checkBox_->setAccessibleName(tr(kText));
    checkBox_->setAccessibleDescription(tr("Starts Quorandel when you log in to the desktop."));
    // The check box is placed before About only when About's parent uses a box layout; otherwise
    // it is not added to any layout.
    if (auto* panel = qobject_cast<QBoxLayout*>(about->parentWidget()->layout())) {
        const int at = panel->indexOf(about);
        panel->insertWidget(at, checkBox_, 0, Qt::AlignVCenter);
        panel->insertSpacing(at + 1, 12);
    }
    connect(checkBox_, &QCheckBox::clicked, this, &AutostartToggle::toggle);
    window.installEventFilter(this);
    refresh();
}

void AutostartToggle::refresh() {
    // Without a lookup service, autostart counts as off.
    const bool enabled = services_.enabled && services_.enabled();
    // The blockers keep these two setChecked calls from notifying anything connected to
    // state-change signals while the display is synced.
    const QSignalBlocker blockAction(action_);
    const QSignalBlocker blockBox(checkBox_);
    action_->setChecked(enabled);
    checkBox_->setChecked(enabled);
    // The window offers it only where the tray icon's menu cannot.
    checkBox_->setVisible(!window_.trayShown());
}

void AutostartToggle::toggle(bool enable) {
    try {
        if (services_.setEnabled)
            services_.setEnabled(enable);
    } catch (const std::exception& e) {
        // An error is shown over the window only while it is visible; otherwise the message box
        // has no parent.
        showError(window_.isVisible() ? &window_ : nullptr, QString::fromStdString(e.what()));
    }
    // Whatever happened, both show what is on disk now.
    refresh();
}

bool AutostartToggle::eventFilter(QObject* watched, QEvent* event) {
    // Showing or activating the window refreshes the state, as opening the menu does.
    if (watched == &window_ && (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate))
        refresh();
    return QObject::eventFilter(watched, event);
}

} // namespace quorandel::ui
