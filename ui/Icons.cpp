// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Icons.h"

#include <QPainter>
#include <QPainterPath>

namespace quorandel::ui {
namespace {

// Everything is drawn on a 48-unit grid and scaled.
void drawFolder(QPainter& p) {
    // The back and its tab are drawn first so that the front covers them. The front reuses this
    // pen, because the pen is not set again.
    QPainterPath back;
    back.moveTo(4, 12);
    back.lineTo(4, 8);
    back.quadTo(4, 6, 6, 6);
    back.lineTo(17, 6);
    back.lineTo(21, 10);
    back.lineTo(42, 10);
    back.quadTo(44, 10, 44, 12);
    back.lineTo(44, 38);
    back.lineTo(4, 38);
    back.closeSubpath();
    p.setPen(QPen(QColor(150, 110, 30), 1.5));
    p.setBrush(QColor(226, 176, 70));
    p.drawPath(back);

    QPainterPath front;
    front.moveTo(2, 16);
    front.lineTo(46, 16);
    front.lineTo(43, 40);
    front.quadTo(43, 42, 41, 42);
    front.lineTo(7, 42);
    front.quadTo(5, 42, 5, 40);
    front.closeSubpath();
    // The gradient runs vertically over the front's full height, from a lighter top at 16 to a
    // darker bottom at 42.
    QLinearGradient shade(0, 16, 0, 42);
    shade.setColorAt(0, QColor(252, 214, 110));
    shade.setColorAt(1, QColor(236, 186, 72));
    p.setBrush(shade);
    p.drawPath(front);
}

// The eye and iris are centred at (24, 29), on the folder's front. The small highlight sits up and
// to the right of the pupil.
void drawEye(QPainter& p, const QColor& iris) {
    QPainterPath eye;
    eye.moveTo(10, 29);
    eye.quadTo(24, 15, 38, 29);
    eye.quadTo(24, 43, 10, 29);
    p.setPen(QPen(QColor(60, 50, 40), 1.6));
    p.setBrush(Qt::white);
    p.drawPath(eye);
    p.setPen(QPen(iris.darker(150), 1));
    p.setBrush(iris);
    p.drawEllipse(QPointF(24, 29), 6.2, 6.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 20));
    p.drawEllipse(QPointF(24, 29), 2.6, 2.6);
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(QPointF(26, 27), 1.2, 1.2);
}

void drawPlus(QPainter& p) {
    p.setPen(QPen(QColor(40, 110, 40), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(88, 170, 72));
    // Each arm is 8 units wide and the whole sign spans 12 to 36, centred on the 48-unit grid.
    const QPolygonF plus({{20, 12},
                          {28, 12},
                          {28, 20},
                          {36, 20},
                          {36, 28},
                          {28, 28},
                          {28, 36},
                          {20, 36},
                          {20, 28},
                          {12, 28},
                          {12, 20},
                          {20, 20}});
    p.drawPolygon(plus);
}

} // namespace

// Pixels are computed from size and ratio. For example, size 24 at ratio 2 gives 48 pixels drawn
// at scale 1.0, and the set ratio makes it lay out as 24. At ratio 1.25, size 16 rounds to 20
// pixels.
QPixmap watcherImage(int index, int size, qreal devicePixelRatio) {
    const int pixels = qRound(size * devicePixelRatio);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pixels / 48.0, pixels / 48.0);
    paintWatcherImage(p, index);
    p.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

// Any index other than 1, 2 and 3, including 0 and negative values, gives the folder with the
// green eye.
void paintWatcherImage(QPainter& p, int index) {
    switch (index) {
    case 1:
        drawPlus(p);
        break;
    case 2:
        drawFolder(p);
        drawEye(p, QColor(150, 150, 150));
        break;
    case 3:
        drawFolder(p);
        drawEye(p, QColor(214, 48, 40));
        break;
    default:
        drawFolder(p);
        drawEye(p, QColor(52, 168, 72));
        break;
    }
}

namespace {

// Every size is drawn at ratio 1.0, and QIcon picks the closest pixmap for each request.
QIcon iconOf(int image) {
    QIcon icon;
    // Up to the sizes a scaled screen's tray and title bar ask for, so none is scaled up.
    for (const int size : {16, 22, 24, 32, 44, 48, 64, 96, 128, 256})
        icon.addPixmap(watcherImage(image, size));
    return icon;
}

} // namespace

QIcon programIcon() {
    return iconOf(0);
}

QIcon attentionIcon() {
    return iconOf(3);
}

QIcon pausedIcon() {
    return iconOf(2);
}

} // namespace quorandel::ui
