// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/EditorIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace quorandel::ui {
namespace {

// Each icon is drawn on a 32 by 32 canvas and scaled, so every size is sharp.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw) {
    QIcon icon;
    for (const int size : {16, 20, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 32.0, size / 32.0);
        draw(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPen outline(const QColor& color, qreal width = 2.0) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

} // namespace

QIcon fileTypesIcon() {
    return drawnIcon([](QPainter& p) {
        // The box, open at its top right where the arrow leaves it.
        // A pale inside keeps the outlines readable on dark themes too.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawRect(QRectF(5, 9, 18, 18));
        p.setPen(outline(QColor(0x55, 0x5b, 0x66)));
        p.setBrush(Qt::NoBrush);
        QPainterPath box;
        box.moveTo(14, 9);
        box.lineTo(5, 9);
        box.lineTo(5, 27);
        box.lineTo(23, 27);
        box.lineTo(23, 18);
        p.drawPath(box);
        // The arrow, from the middle of the box out to the corner.
        p.setPen(outline(QColor(0x1f, 0x6f, 0xc5), 3.0));
        p.drawLine(QPointF(12, 20), QPointF(26, 6));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x6f, 0xc5));
        p.drawPolygon(QPolygonF({QPointF(29, 3), QPointF(29, 14), QPointF(18, 3)}));
    });
}

QIcon browseIcon() {
    return drawnIcon([](QPainter& p) {
        p.setPen(outline(QColor(0xa0, 0x6d, 0x0c), 1.5));
        // The back with its tab, then the front flap.
        p.setBrush(QColor(0xe8, 0xb0, 0x3c));
        QPainterPath back;
        back.moveTo(3, 7);
        back.lineTo(12, 7);
        back.lineTo(15, 10);
        back.lineTo(28, 10);
        back.lineTo(28, 26);
        back.lineTo(3, 26);
        back.closeSubpath();
        p.drawPath(back);
        p.setBrush(QColor(0xf7, 0xd0, 0x6b));
        p.drawPolygon(QPolygonF({QPointF(3, 26), QPointF(7, 14), QPointF(31, 14), QPointF(28, 26)}));
    });
}

QIcon testIcon() {
    return drawnIcon([](QPainter& p) {
        QPainterPath flask;
        flask.moveTo(12.5, 4);
        flask.lineTo(12.5, 12);
        flask.lineTo(4.5, 26);
        flask.quadTo(4, 28.5, 7, 28.5);
        flask.lineTo(25, 28.5);
        flask.quadTo(28, 28.5, 27.5, 26);
        flask.lineTo(19.5, 12);
        flask.lineTo(19.5, 4);
        // The liquid fills the bottom of the flask.
        QPainterPath liquid;
        liquid.addRect(0, 19, 32, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawPath(flask);
        p.setBrush(QColor(0x3c, 0xb3, 0x71));
        p.drawPath(flask.intersected(liquid));
        p.setBrush(Qt::NoBrush);
        p.setPen(outline(QColor(0x44, 0x4a, 0x55)));
        p.drawPath(flask);
        p.drawLine(QPointF(10, 4), QPointF(22, 4));
    });
}

QIcon examplesIcon() {
    return drawnIcon([](QPainter& p) {
        p.setPen(outline(QColor(0x1d, 0x7a, 0x45), 1.5));
        p.setBrush(QColor(0x2e, 0x9d, 0x5b));
        p.drawEllipse(QPointF(16, 16), 13.5, 13.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(12.5, 9.5), QPointF(12.5, 22.5), QPointF(23.5, 16)}));
    });
}

} // namespace quorandel::ui
