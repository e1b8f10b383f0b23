#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;

namespace quorandel::ui {

// The pictures of the watcher list, drawn here: 0 folder with a green eye, 1 plus sign, 2 folder with a
// grey eye, 3 folder with a red eye.
QPixmap ruleImage(int index, int size = 48);
// Draws one of those pictures on a 48-unit square; the installed icon files are drawn with it too.
void paintRuleImage(QPainter& p, int index);

// The program's icon (window, tray, About box): the folder with the green eye.
QIcon programIcon();

} // namespace quorandel::ui
