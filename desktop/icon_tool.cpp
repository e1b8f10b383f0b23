// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the program's icon as the desktop wants it installed, drawn by the code that draws it in the
// program: <folder>/scalable/<name>.svg and <folder>/<N>x<N>/<name>.png for each hicolor size.
//   quorandel_icon_tool <folder> <name>
#include "ui/Icons.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <name>\n", argv[0]);
        return 2;
    }
    // Painting needs no window system; the offscreen one keeps the tool independent of a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);

    const QString svgFolder = folder + QStringLiteral("/scalable");
    QDir().mkpath(svgFolder);
    const QString svgFile = svgFolder + QLatin1Char('/') + name + QStringLiteral(".svg");
    QSvgGenerator svg;
    svg.setFileName(svgFile);
    svg.setSize(QSize(48, 48));
    svg.setViewBox(QRect(0, 0, 48, 48));
    svg.setTitle(QStringLiteral("Quorandel"));
    svg.setDescription(QStringLiteral("A folder with an eye"));
    {
        QPainter p(&svg);
        p.setRenderHint(QPainter::Antialiasing);
        quorandel::ui::paintWatcherImage(p, 0);
    }
    if (QFileInfo(svgFile).size() == 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(svgFile));
        return 1;
    }

    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(size / 48.0, size / 48.0);
            quorandel::ui::paintWatcherImage(p, 0);
        }
        const QString sizeFolder = folder + QStringLiteral("/%1x%1").arg(size);
        QDir().mkpath(sizeFolder);
        const QString file = sizeFolder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
