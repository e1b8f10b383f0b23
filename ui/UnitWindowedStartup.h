#pragma once

#include "app/UnitProgramHost.h"
#include "ui/UnitMessageBox.h"

#include <functional>
#include <string>

namespace quorandel::ui {

// Windows are wanted when a display is named (DISPLAY or WAYLAND_DISPLAY) and --headless is not given.
bool wantsWindows(int argc, char** argv);

// The host with windows: the main window, the About box, the update dialog, the editor and the log
// window, created hidden in that order, and the tray icon. Needs a QApplication.
class TWindowedHost final : public ProgramHost {
public:
    // The watcher editor: modal on a definition file (empty: a new watcher); QDialog::Accepted when saved.
    using Editor = std::function<int(const std::string& filename)>;

    TWindowedHost();

    platform::UserMessages& messages() override { return messages_; }
    std::shared_ptr<void> open(TProgram& program, TDiagnosticLog& log) override;
    void showMainWindow() override;

private:
    struct Windows;

    QtUserMessages messages_;
    std::weak_ptr<Windows> windows_;
};

} // namespace quorandel::ui
