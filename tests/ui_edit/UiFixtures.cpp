// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/ui_edit/UiFixtures.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace quorandel::testing {
namespace {

// The slot adds kPollMs to its counter on each tick, so it gives up after 3000 ticks, however long
// they actually took.
constexpr int kPollMs = 10;
constexpr int kGiveUpMs = 30000;

} // namespace

std::string fixtureProbe() {
    return std::string("\"") + QUORANDEL_PROBE + "\"";
}

// Returns at once. The timer is parented to qApp, so it outlives the caller and fires from
// whatever event loop runs next, such as the dialog's own exec(). The counter lives behind a
// shared_ptr because the lambda is not mutable.
void whenModalWidget(const std::function<bool(QWidget*)>& matches, std::function<void(QWidget*)> step) {
    auto* poll = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, waited, matches, step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible() && matches(modal)) {
            // The timer stops before step runs, since step may block in a nested dialog whose
            // event loop would fire this timer again. deleteLater is used because the timer's own
            // slot is still running.
            poll->stop();
            poll->deleteLater();
            step(modal);
            return;
        }
        if ((*waited += kPollMs) < kGiveUpMs)
            return;
        poll->stop();
        poll->deleteLater();
        qWarning("whenModal: the expected dialog never came up; closing what is modal");
        // Rejects the top modal dialog repeatedly, so nested dialogs unwind one by one until the
        // active modal widget is no longer a QDialog.
        while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->done(QDialog::Rejected);
    });
    poll->start(kPollMs);
}

void whenModal(QDialog* dialog, std::function<void()> step) {
    // QPointer turns null if the dialog is destroyed, so the cleanup below skips it.
    QPointer<QDialog> expected(dialog);
    whenModalWidget([expected](QWidget* modal) { return modal == expected.data(); },
                    [expected, step](QWidget*) {
                        step();
                        // A step that failed half-way left its dialog open.
                        if (expected && expected->isVisible())
                            expected->done(QDialog::Rejected);
                    });
}

} // namespace quorandel::testing
