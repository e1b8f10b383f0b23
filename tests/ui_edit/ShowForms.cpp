// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the editor's windows on sample data, to look at them: on a display, or as pictures.
//   ui_edit_show [editor|examples|test|filetypes]   shows the window (the editor by default)
//   ui_edit_show --grab DIR                         saves a picture of each window into DIR
#include "config/Settings.h"
#include "pipeline/FormatCommand.h"
#include "pipeline/LauncherRunner.h"
#include "platform/linux/FileLockProbe.h"
#include "platform/linux/GioFileTypes.h"
#include "platform/linux/GioShell.h"
#include "platform/linux/PosixDirectory.h"
#include "tests/support/ConfigDataFolder.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/TempDir.h"
#include "tests/ui_edit/UiFixtures.h"
#include "ui/CommandTestDialog.h"
#include "ui/EditorIcons.h"
#include "ui/FileTypesDialog.h"
#include "ui/MainWindow.h"
#include "ui/WatcherEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace quorandel;

namespace {

void save(QWidget* window, const QString& folder, const QString& name) {
    // Grabs the widget as it is drawn now, saves it as name.png in the folder and prints the path
    // so each written picture is listed.
    const QString path = folder + "/" + name + ".png";
    window->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

// The dialog with its open menu drawn over it, where the menu would pop up.
void saveWithMenu(QWidget* window, QMenu* menu, const QString& folder, const QString& name) {
    // The menu is grabbed separately because it is its own popup window and is not part of the
    // dialog's grab.
    const QPixmap windowPicture = window->grab();
    const QPixmap menuPicture = menu->grab();
    // The menu's position is global; mapping it into the window gives the offset to paint it at.
    const QPoint at = window->mapFromGlobal(menu->pos());
    // The canvas grows to fit a menu that reaches past the window's right or bottom edge. For
    // example, a window 400 wide with a 200-wide menu at x 300 gives a width of 500.
    QPixmap picture(qMax(windowPicture.width(), at.x() + menuPicture.width()),
                    qMax(windowPicture.height(), at.y() + menuPicture.height()));
    // Dark gray fills any part of the canvas that neither picture covers.
    picture.fill(Qt::darkGray);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, windowPicture);
    painter.drawPixmap(at, menuPicture);
    painter.end();
    picture.save(folder + "/" + name + ".png");
    std::printf("%s/%s.png\n", qPrintable(folder), qPrintable(name));
}

} // namespace

int main(int argc, char** argv) {
    testing::TempDir desktop;
    // The fixture desktop is installed before QApplication is constructed.
    testing::installDesktopFixture(desktop.str(), testing::fixtureProbe());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int grabAt = args.indexOf("--grab");
    // "--grab" with no folder after it leaves grabFolder empty, so the program shows windows
    // instead of saving pictures.
    const QString grabFolder = grabAt >= 0 && grabAt + 1 < args.size() ? args[grabAt + 1] : QString();
    // Only the first argument picks a window; one starting with "--", or none at all, falls back
    // to "editor".
    const QString only = args.size() > 1 && !args[1].startsWith("--") ? args[1] : "editor";

    testing::ConfigDataFolder data;
    testing::TempDir watched;
    // Two sample files match the sample mask "*.qtest" and one does not, so listings show the
    // filter at work.
    for (const char* name : {"holiday-001.qtest", "holiday-002.qtest", "notes.txt"})
        watched.write(name, "sample");
    const std::string watcherFile = data.file("Photos-1.qd.ini");
    // The sample watcher is written directly in the definition's INI layout, with the folder just
    // created.
    std::ofstream(watcherFile) << "[FolderInfo]\ntxtFolder=" << watched.str()
                               << "\ncbxType=*.qtest\n[Event]\ncbxEvent=0\n[Action]\ncbxAction=0\n"
                                  "txtCommand=convert %s -resize 50% \"%fpsmall-%fn\"\n[Misc]\nenabled=1\n";
    Settings settings(data.file("quorandel.ini"));
    platform_linux::GioFileTypes types;
    platform_linux::PosixDirectory directory;
    platform_linux::GioShell shell;
    platform_linux::FileLockProbe locks;
    LauncherRunner runner(shell, locks, platform::systemClock());
    ui::FileTypesDialog fileTypes(types);
    ui::CommandTestDialog test(directory, runner);
    ui::WatcherEditor editor(settings, fileTypes, test);

    if (grabFolder.isEmpty()) {
        if (only == "filetypes")
            std::printf("%s\n", fileTypes.getType().c_str());
        else if (only == "test")
            std::printf("%s\n", test.show("xdg-open \"%s\"", watched.str(), "*.qtest").c_str());
        else {
            // Prints the dialog's result code; "new" opens an empty editor, and any other name
            // opens the sample watcher.
            std::printf("%d\n", editor.show(only == "new" ? std::string() : watcherFile));
            // What the editor wrote, to check it.
            for (const auto& entry : std::filesystem::directory_iterator(data.dir().path()))
                std::printf("%s\n", entry.path().filename().c_str());
            // Prints the file the editor's definition names, or the settings file when the
            // definition has no file name.
            std::printf("%s", data.dir()
                                  .read(editor.definition().filename().empty()
                                            ? "quorandel.ini"
                                            : fileNamePart(editor.definition().filename()))
                                  .c_str());
        }
        return 0;
    }

    QDir().mkpath(grabFolder);
    {
        // The icons at the sizes the desktop may ask for, on light and dark ground.
        const QIcon icons[] = {ui::fileTypesIcon(), ui::browseIcon(), ui::testIcon(), ui::examplesIcon()};
        // Four columns of 120 pixels, one per icon, and two rows of 60 pixels, the first light and
        // the second dark.
        QPixmap sheet(4 * 120, 2 * 60);
        QPainter painter(&sheet);
        for (int row = 0; row < 2; ++row) {
            painter.fillRect(0, row * 60, sheet.width(), 60,
                             row == 0 ? QColor(0xf0, 0xf0, 0xf0) : QColor(0x30, 0x30, 0x30));
            for (int i = 0; i < 4; ++i) {
                int x = i * 120 + 4;
                // Each icon is drawn at 16, 24 and 48 pixels with 6 pixels between them, and
                // 4+16+6+24+6+48 = 104 fits inside a 120-pixel column.
                for (const int size : {16, 24, 48}) {
                    painter.drawPixmap(x, row * 60 + 6, icons[i].pixmap(size, size));
                    x += size + 6;
                }
            }
        }
        painter.end();
        sheet.save(grabFolder + "/icons.png");
    }
    // Registered before editor.show so the pictures are taken while the dialog is up; reject then
    // ends that show.
    testing::whenModal(&editor, [&] {
        save(&editor, grabFolder, "editor");
        // Opens the examples menu so it can be drawn over the dialog.
        editor.findChild<QToolButton*>("examplesButton")->click();
        auto* menu = editor.findChild<QMenu*>("examplesMenu");
        saveWithMenu(&editor, menu, grabFolder, "editor-examples");
        menu->hide();
        editor.reject();
    });
    editor.show(watcherFile);
    testing::whenModal(&editor, [&] {
        save(&editor, grabFolder, "editor-new");
        editor.reject();
    });
    editor.show("");
    // The first listing uses the matching mask; the second uses "*.zip", which matches no sample
    // file.
    testing::whenModal(&test, [&] {
        save(&test, grabFolder, "test");
        test.reject();
    });
    test.show("xdg-open \"%s\"", watched.str(), "*.qtest");
    testing::whenModal(&test, [&] {
        save(&test, grabFolder, "test-no-files");
        test.reject();
    });
    test.show("xdg-open \"%s\"", watched.str(), "*.zip");
    testing::whenModal(&fileTypes, [&] {
        // Sets a filter text so the picture shows a narrowed type list.
        fileTypes.findChild<QLineEdit*>("findEdit")->setText("qn");
        save(&fileTypes, grabFolder, "filetypes");
        fileTypes.reject();
    });
    fileTypes.getType();

    // The watcher list in the desktop's palette and in a dark one.
    std::vector<WatcherRow> rows;
    const struct {
        const char* caption;
        const char* command;
        const char* mask;
        LoadError error;
    } watchers[] = {{"photos-2", "optipng %s", "*.png", LoadError::LE_NONE},
                    {"photos-10", "convert %s -resize 50% %fpsmall-%fn", "*.jp*g", LoadError::LE_NONE},
                    {"scans", "lp %s", "*.pdf", LoadError::LE_PATH}};
    // Each sample row gets the same watched folder and its own config file path.
    for (const auto& w : watchers) {
        WatcherRow& row = rows.emplace_back();
        row.caption = w.caption;
        row.folder = watched.str();
        row.command = w.command;
        row.filter = w.mask;
        row.newFiles = true;
        row.loadErr = w.error;
        // The row with a load error is shown disabled.
        row.enabled = w.error == LoadError::LE_NONE;
        row.config = data.file(std::string(w.caption) + ".qd.ini");
    }
    // A trailing row with only a caption, after the watcher rows.
    rows.emplace_back().caption = "[ Add new Watcher ]";
    QPalette dark;
    for (const auto& [role, colour] : {std::pair{QPalette::Window, QColor(45, 45, 48)},
                                       {QPalette::WindowText, QColor(225, 225, 225)},
                                       {QPalette::Base, QColor(30, 30, 32)},
                                       {QPalette::Text, QColor(225, 225, 225)},
                                       {QPalette::Button, QColor(55, 55, 60)},
                                       {QPalette::ButtonText, QColor(225, 225, 225)},
                                       {QPalette::Highlight, QColor(42, 110, 190)},
                                       {QPalette::HighlightedText, QColor(Qt::white)}})
        dark.setColor(role, colour);
    // The light pass runs first because setPalette is application-wide and stays in force for
    // every later window.
    for (const bool darkPalette : {false, true}) {
        if (darkPalette)
            QApplication::setPalette(dark);
        ui::MainWindow::Services services;
        // Returns a copy of the rows, so fillFromRows works from that copy.
        services.rows = [&rows] { return rows; };
        // Reports no tray, so the window is shown on its own.
        services.trayAvailable = [] { return false; };
        ui::MainWindow window(services);
        window.resize(580, 300);
        window.fillFromRows();
        window.show();
        save(&window, grabFolder, darkPalette ? "main-dark" : "main");
    }
    return 0;
}
