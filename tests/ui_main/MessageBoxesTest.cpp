// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MessageBoxes.h"

#include "ModalAnswerer.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <memory>

namespace quorandel::testing {
namespace {

class MessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    // A write error naming a long path, with no blank to break at: the box stays on the screen and
    // says the text as it is.
    void longPathsWrapInsideTheScreen() {
        const QString path = "/media/backup/" + QString(230, QChar('x')) + "/Scans-1.qd.ini";
        const QString text = "Unable to write to " + path + ": No space left on device";
        int width = 0;
        int needed = 0;
        QString shown;
        ModalAnswerer answerer({[&](QWidget* modal) {
            width = modal->width();
            // The longest piece the text cannot be broken in.
            if (auto* label = modal->findChild<QLabel*>("qt_msgbox_label"))
                needed = label->minimumSizeHint().width();
            shown = static_cast<QMessageBox*>(modal)->text();
            ModalAnswerer::click(QMessageBox::Ok)(modal);
        }});
        ui::showError(nullptr, text);
        QCOMPARE(answerer.count(), 1);
        QVERIFY(needed > 0);
        QVERIFY2(needed < width && width <= QGuiApplication::primaryScreen()->availableGeometry().width(),
                 qPrintable(QString("%1 of %2").arg(needed).arg(width)));
        QCOMPARE(shown.remove(QChar(0x200B)), text);
    }
};

} // namespace

std::unique_ptr<QObject> makeMessageBoxesTest() {
    return std::make_unique<MessageBoxesTest>();
}

} // namespace quorandel::testing

#include "MessageBoxesTest.moc"
