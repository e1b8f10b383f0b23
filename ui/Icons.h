#pragma once

#include <QIcon>
#include <QPixmap>

namespace quorandel::ui {

// The pictures of the watcher list, drawn here: 0 folder with a green eye, 1 plus sign, 2 folder with a
// grey eye, 3 folder with a red eye.
QPixmap ruleImage(int index, int size = 48);

// The program's icon (window, tray, About box): the folder with the green eye.
QIcon programIcon();

} // namespace quorandel::ui
