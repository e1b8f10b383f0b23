// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace quorandel::ui {

// Each private slot runs as a Qt test; the _data slots supply the rows that
// searchSelectsWithoutClosing and choosing run over.
class FileTypesDialogTest : public QObject {
    Q_OBJECT
private slots:
    void listsTheDesktopExtensionsWithoutDots();
    void searchSelectsWithoutClosing_data();
    void searchSelectsWithoutClosing();
    void choosing_data();
    void choosing();
};

} // namespace quorandel::ui
