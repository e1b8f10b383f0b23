// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace quorandel::ui {

// Qt Test runs each private slot as a test; a slot ending in _data builds the rows that its
// namesake then runs once each.
class CommandTestDialogTest : public QObject {
    Q_OBJECT
private slots:
    void listsTheMatchingFiles_data();
    void listsTheMatchingFiles();
    void executeRunsTheCommandOnTheChosenFile();
    void executeLaunchesLikeAWatcher();
    void answers_data();
    void answers();
    void listingErrorsComeBeforeTheDialog();
    void tabOrderAndClosing();
};

} // namespace quorandel::ui
