// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/WatcherRow.h"
#include "ui/MainWindow.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

namespace quorandel::testing {

// Stands for the program behind the main window: counts what the window asks of it.
struct FakeMainServices {
    // Handed out by value on each request, so a test can change it between shows and the next
    // rebuild reads the new rows.
    std::vector<WatcherRow> rows;
    // Counts reloadWatchers calls; each window rebuild that asks the program to reload adds one.
    int loads = 0;
    // Every file the window asked to edit, in order; the tests expect an empty string when a new
    // watcher is asked for.
    std::vector<std::string> edits;
    // Answer when editor is unset; Rejected by default, so an edit counts as not saved unless a
    // test changes it.
    int editResult = QDialog::Rejected;
    // Runs as the editor would, instead of answering editResult at once.
    std::function<int(const std::string& file)> editor;
    int stops = 0;
    int abouts = 0;
    int logs = 0;
    // Each setPaused argument in call order.
    std::vector<bool> pauses;
    std::vector<std::string> loggedFailures;
    bool tray = false;

    // The lambdas capture this, so the fake must stay at one address while a window holds them;
    // assigning a fresh value into an existing fake keeps that address.
    ui::MainWindow::Services services() {
        ui::MainWindow::Services s;
        s.reloadWatchers = [this] { ++loads; };
        s.rows = [this] { return rows; };
        s.editWatcher = [this](const std::string& file) {
            edits.push_back(file);
            // A set editor takes precedence over editResult.
            return editor ? editor(file) : editResult;
        };
        s.stopProgram = [this] { ++stops; };
        s.showAbout = [this] { ++abouts; };
        s.showLog = [this] { ++logs; };
        s.logFailure = [this](const std::string& text) { loggedFailures.push_back(text); };
        s.setPaused = [this](bool paused) { pauses.push_back(paused); };
        s.trayAvailable = [this] { return tray; };
        return s;
    }
};

// Only the caption is set, matching the text the list shows for its add entry.
inline WatcherRow addRow() {
    WatcherRow row;
    row.caption = "[ Add new Watcher ]";
    return row;
}

// Folder, filter and command are fixed; rowDisabled mirrors !enabled. The config path joins
// dataFolder and caption with no separator, so "/d/" and "scans" give "/d/scans.qd.ini" and
// dataFolder must end with one.
inline WatcherRow watcherRow(const std::string& caption, const std::string& dataFolder, bool enabled = true,
                             LoadError error = LoadError::LE_NONE) {
    WatcherRow row;
    row.caption = caption;
    row.folder = "/srv/in";
    row.command = "lp %s";
    row.filter = "*.pdf";
    row.enabled = enabled;
    row.newFiles = true;
    row.loadErr = error;
    row.rowDisabled = !enabled;
    row.config = dataFolder + caption + ".qd.ini";
    return row;
}

} // namespace quorandel::testing
