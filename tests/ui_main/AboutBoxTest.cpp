// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AboutBox.h"

#include "ModalAnswerer.h"
#include "config/UpdateCheck.h"
#include "ui/UpdateCheckDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace quorandel::testing {
namespace {

// Drives the About box against a stub browser: every URL the box asks to open is recorded, and the
// stub's answer says whether a browser took it.
class AboutBoxTest : public QObject {
    Q_OBJECT

private:
    // URLs handed to the stub opener, in order; init clears them for each test.
    std::vector<QUrl> opened;
    // What the stub opener returns; false makes the box believe no browser took the link.
    bool browser = true;
    std::unique_ptr<ui::UpdateCheckDialog> check;
    std::unique_ptr<ui::AboutBox> about;

private slots:
    void init() {
        opened.clear();
        browser = true;
        const auto openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return browser;
        };
        // The update dialog gets version 1.6, a function returning an empty string, and the same
        // opener, so links from either window land in opened.
        check = std::make_unique<ui::UpdateCheckDialog>(
            ui::UpdateCheckDialog::Services{Version{1, 6}, [] { return std::string(); }, openUrl});
        about = std::make_unique<ui::AboutBox>(*check, openUrl);
    }
    // Torn down in reverse order of init: about was built from *check, so it goes first.
    void cleanup() {
        about.reset();
        check.reset();
    }

    void showsNameVersionAndBuildOfTheProject() {
        QCOMPARE(about->windowTitle(), QString("About - Dastmoor's Quorandel"));
        QCOMPARE(about->versionLabel()->text(),
                 QString("%1.%2").arg(QUORANDEL_VERSION_MAJOR).arg(QUORANDEL_VERSION_MINOR));
        QCOMPARE(about->buildLabel()->text(),
                 QString("build %1-%2").arg(QUORANDEL_VERSION_RELEASE).arg(QUORANDEL_VERSION_BUILD));
        QCOMPARE(about->linkLabel()->text(), QString(kWebsiteUrl));
        QCOMPARE(about->updateButton()->text(), QString("Check for Update"));
        // The box is modeless and its title bar offers no close button, so Esc and Close are the
        // ways out, as escAndCloseHideTheBox checks.
        QVERIFY(!about->isModal());
        QVERIFY(!(about->windowFlags() & Qt::WindowCloseButtonHint));
    }

    // The box opens on Check for Update; Tab goes on to Close, then to the link, then round again.
    void tabOrderIsCheckCloseThenTheLink() {
        about->show();
        QVERIFY(QTest::qWaitForWindowActive(about.get()));
        // The update button takes focus on opening; each Tab must then land on the next entry of
        // order, ending back on the update button.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(about->updateButton()));
        const QWidget* order[] = {about->closeButton(), about->linkLabel(), about->updateButton()};
        for (const QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // A build for a distribution offers no update check: Tab goes from Close to the link and back.
    void withoutTheUpdateCheckTheBoxHasNoButtonForIt() {
        // With the check switched off, the hidden button drops out of the tab chain and Close
        // takes the first focus; switching it back on shows the button again.
        about->setUpdateCheckOffered(false);
        about->show();
        QVERIFY(QTest::qWaitForWindowActive(about.get()));
        QVERIFY(!about->updateButton()->isVisible());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(about->closeButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(about->linkLabel()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(about->closeButton()));
        about->setUpdateCheckOffered(true);
        QVERIFY(about->updateButton()->isVisible());
    }

    void escAndCloseHideTheBox() {
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about.get()));
        QTest::keyClick(about.get(), Qt::Key_Escape);
        QVERIFY(!about->isVisible());
        // Shown again after Esc, so the same box also proves that Close hides it.
        about->show();
        QTest::mouseClick(about->closeButton(), Qt::LeftButton);
        QVERIFY(!about->isVisible());
    }

    void linkOpensOurAddressAndSaysWhenNoBrowserTookIt() {
        about->show();
        QCOMPARE(about->linkLabel()->cursor().shape(), Qt::UpArrowCursor);
        QTest::mouseClick(about->linkLabel(), Qt::LeftButton);
        QCOMPARE(opened, std::vector<QUrl>{QUrl(kWebsiteUrl)});
        // With the stub now refusing, the click must raise exactly one message box whose text
        // names the website address; ModalAnswerer presses Ok on it.
        browser = false;
        ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Ok)});
        QTest::mouseClick(about->linkLabel(), Qt::LeftButton);
        QCOMPARE(answerer.count(), 1);
        QVERIFY(answerer.seen()[0].text.contains(kWebsiteUrl));
    }

    // Rows hold key codes stored as int; each one must open the link from the focused label.
    void theLinkOpensFromTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void theLinkOpensFromTheKeyboard() {
        QFETCH(int, key);
        about->show();
        QVERIFY(QTest::qWaitForWindowActive(about.get()));
        about->linkLabel()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(about->linkLabel(), Qt::Key(key));
        QCOMPARE(opened, std::vector<QUrl>{QUrl(kWebsiteUrl)});
        // Opening the link from the keyboard leaves the box open.
        QVERIFY(about->isVisible());
    }

    // The licence is named beside the other texts, and its link opens the licence's text; it adds no tab
    // stop to the two buttons.
    void namesTheLicenceAndLinksToIt() {
        QLabel* licence = about->licenceLabel();
        QVERIFY(licence->text().startsWith("Licensed under the "));
        QVERIFY(licence->text().contains("GNU General Public License, version 3 or later"));
        QVERIFY(licence->text().contains(QString("href=\"%1\"").arg(ui::kLicenceUrl)));
        // NoFocus keeps the licence link out of the tab chain that tabOrderIsCheckCloseThenTheLink
        // checks.
        QCOMPARE(licence->focusPolicy(), Qt::NoFocus);
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about.get()));
        QVERIFY(licence->isVisible());
        // linkActivated is emitted directly, as a click on the anchor would, so the test needs no
        // position inside the rich text.
        emit licence->linkActivated(QString(ui::kLicenceUrl));
        QCOMPARE(opened, std::vector<QUrl>{QUrl(ui::kLicenceUrl)});
        browser = false;
        ModalAnswerer answerer({ModalAnswerer::click(QMessageBox::Ok)});
        emit licence->linkActivated(QString(ui::kLicenceUrl));
        QCOMPARE(answerer.count(), 1);
        // The box may break a long address with zero-width spaces.
        QVERIFY2(QString(answerer.seen()[0].text).remove(QChar(0x200B)).contains(ui::kLicenceUrl),
                 qPrintable(answerer.seen()[0].text));
    }
};

} // namespace

std::unique_ptr<QObject> makeAboutBoxTest() {
    return std::make_unique<AboutBoxTest>();
}

} // namespace quorandel::testing

#include "AboutBoxTest.moc"
