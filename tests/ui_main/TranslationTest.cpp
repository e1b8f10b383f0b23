// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeMainServices.h"
#include "config/UpdateCheck.h"
#include "pipeline/DiagnosticLog.h"
#include "tests/support/TempDir.h"
#include "ui/AboutBox.h"
#include "ui/LogWindow.h"
#include "ui/MainWindow.h"
#include "ui/Translations.h"
#include "ui/UpdateCheckDialog.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <memory>

namespace quorandel::testing {
namespace {

// The letters a menu's accelerators use, in order ("&&" is a plain "&").
QStringList accelerators(const QMenu* menu) {
    // After each '&' the search resumes at i+2, so "&&" is passed over whole and its second '&'
    // never counts as a marker. A trailing '&' is ignored. For "Save && &Quit", the '&' at 5 is
    // skipped as "&&", the search resumes at 7, finds '&' at 8 and records "q". Letters are
    // lowercased so that case does not make two of them distinct.
    QStringList letters;
    for (const QAction* item : menu->actions()) {
        const QString text = item->text();
        for (qsizetype i = text.indexOf('&'); i >= 0 && i + 1 < text.size(); i = text.indexOf('&', i + 2))
            if (text[i + 1] != '&')
                letters << text.mid(i + 1, 1).toLower();
    }
    return letters;
}

class TranslationTest : public QObject {
    Q_OBJECT

private slots:
    // Windows made while a language is installed show it; a language without our catalogue (or one
    // that is gone again) keeps the English texts. A regional variant finds its language's catalogue.
    void theLocaleChoosesTheWindowsTexts_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<bool>("ours");
        QTest::addColumn<QString>("about");
        QTest::addColumn<QString>("quit");
        QTest::addColumn<QString>("aboutTitle");
        QTest::addColumn<QString>("logTitle");
        // Austrian German has no catalogue row of its own and is expected to fall back to the
        // German texts.
        const QLocale german(QLocale::German, QLocale::Germany);
        QTest::newRow("German") << german << true << "Info"
                                << "&Beenden"
                                << "Info - Dastmoors Quorandel"
                                << "Debug-Fenster";
        QTest::newRow("Austrian German") << QLocale(QLocale::German, QLocale::Austria) << true << "Info"
                                         << "&Beenden"
                                         << "Info - Dastmoors Quorandel"
                                         << "Debug-Fenster";
        // The English texts serve both a locale with no catalogue of ours and the C locale.
        for (const char* name : {"en_US", "fr_FR", "C"})
            QTest::newRow(name) << QLocale(name) << false << "About"
                                << "&Quit"
                                << "About - Dastmoor's Quorandel"
                                << "Debug Window";
    }
    void theLocaleChoosesTheWindowsTexts() {
        QFETCH(QLocale, locale);
        QFETCH(bool, ours);
        QFETCH(QString, about);
        QFETCH(QString, quit);
        QFETCH(QString, aboutTitle);
        QFETCH(QString, logTitle);
        // The log's clock is fixed at "12:00:00" so the line checked at the end is known exactly.
        TempDir dir;
        DiagnosticLog log([] { return std::string("12:00:00"); });
        log.setDataFolder(dir.str());
        log.setWindowExists(true);
        {
            // The translations live only in this block. The window built after it, at the end of
            // this test, must show English again.
            ui::Translations translations(locale);
            QCOMPARE(translations.ownLoaded(), ours);
            FakeMainServices fake;
            ui::MainWindow window(fake.services());
            QCOMPARE(window.aboutButton()->text(), about);
            QCOMPARE(window.trayMenu()->actions().last()->text(), quit);
            ui::UpdateCheckDialog check(ui::UpdateCheckDialog::Services{
                Version{1, 6}, [] { return std::string(); }, [](const QUrl&) { return true; }});
            ui::AboutBox box(check, [](const QUrl&) { return true; });
            QCOMPARE(box.windowTitle(), aboutTitle);
            // The window's texts follow the language; the log's lines keep their bytes.
            ui::LogWindow logWindow(log);
            log.add("All watchers resumed");
            logWindow.show();
            QCOMPARE(logWindow.windowTitle(), logTitle);
            // The log line is compared as it was added, untranslated.
            QCOMPARE(logWindow.logText()->item(0)->text(), QString("12:00:00: All watchers resumed"));
        }
        FakeMainServices fake;
        ui::MainWindow after(fake.services());
        QCOMPARE(after.aboutButton()->text(), QString("About"));
    }

    // In German each menu still reaches every item by its own letter.
    void germanMenusKeepOneDistinctAcceleratorPerItem() {
        // Installed for the whole test, so both menus are built in German.
        ui::Translations german(QLocale(QLocale::German, QLocale::Germany));
        FakeMainServices fake;
        ui::MainWindow window(fake.services());
        for (const QMenu* menu : {window.watcherMenu(), window.trayMenu()}) {
            // Separators are not counted, since they take no letter.
            qsizetype items = 0;
            for (const QAction* item : menu->actions())
                items += item->isSeparator() ? 0 : 1;
            const QStringList letters = accelerators(menu);
            // Equal counts mean one letter per item on average; together with the set check below,
            // no letter is shared by two items.
            QCOMPARE(letters.size(), items);
            QCOMPARE(QSet<QString>(letters.begin(), letters.end()).size(), letters.size());
        }
    }
};

} // namespace

std::unique_ptr<QObject> makeTranslationTest() {
    return std::make_unique<TranslationTest>();
}

} // namespace quorandel::testing

#include "TranslationTest.moc"
