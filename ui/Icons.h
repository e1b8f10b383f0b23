// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;

namespace quorandel::ui {

// The pictures of the watcher list, drawn here: 0 folder with a green eye, 1 plus sign, 2 folder with a
// grey eye, 3 folder with a red eye.
// size is in device-independent pixels; the picture is drawn for devicePixelRatio.
QPixmap watcherImage(int index, int size = 48, qreal devicePixelRatio = 1.0);
// Draws one of those pictures on a 48-unit square; the installed icon files are drawn with it too.
void paintWatcherImage(QPainter& p, int index);

// The program's icon (window, tray, About box): the folder with the green eye.
QIcon programIcon();
// The tray icon while a watcher has failed: the folder with the red eye.
QIcon attentionIcon();
// The tray icon while every watcher is paused: the folder with the grey eye.
QIcon pausedIcon();

} // namespace quorandel::ui
