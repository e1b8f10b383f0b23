// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "host/ProgramHost.h"
#include "ui/MessageBoxes.h"
#include "ui/Translations.h"

namespace quorandel::ui {

// Windows are wanted when a display is named (DISPLAY, WAYLAND_DISPLAY, or Qt's -platform or -display
// option) and --headless is not given.
bool wantsWindows(int argc, char** argv);

// The host with windows: the main window, the About box, the update dialog, the editor, the log window,
// the file types browser and the command test dialog, created hidden in that order, and the tray icon.
// Needs a QApplication.
class WindowedHost final : public ProgramHost {
public:
    WindowedHost();

    platform::UserMessages& messages() override { return messages_; }
    std::shared_ptr<void> open(Program& program, DiagnosticLog& log, const Settings& settings) override;
    void showMainWindow() override;
    void refreshWatcherList() override;

private:
    struct Windows;

    // First, so that every window is made in the desktop's language.
    Translations translations_;
    QtUserMessages messages_;
    DiagnosticLog* log_ = nullptr;
    std::weak_ptr<Windows> windows_;
};

} // namespace quorandel::ui
