// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/ProgramAutostart.h"

#include "DesktopEntryText.h"
#include "config/AtomicFile.h"
#include "config/AutostartEntry.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quorandel::platform_linux {
namespace fs = std::filesystem;

namespace {

// Passes the raw getenv results, which are null when a variable is unset, on to autostartFolder
// unchanged.
std::string folder() {
    return autostartFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

// The link's target names this executable; a failure throws, so setProgramAutostart raises before
// anything is written.
std::string runningExecutable() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw std::runtime_error("Unable to find the program's own file: " + ec.message());
    return exe.string();
}

} // namespace

std::string installedDesktopEntry(const std::string& executable) {
    // Two levels up from the executable: /usr/local/bin/quorandel gives
    // /usr/local/share/applications/, plus the desktop id and .desktop.
    const fs::path installed = fs::path(executable).parent_path().parent_path() / "share" / "applications" /
                               (std::string(kDesktopId) + ".desktop");
    if (const auto text = readWholeFile(installed.string()))
        return *text;
    return kBuiltInDesktopEntry;
}

bool programAutostartEnabled() {
    // Any std::exception from finding or reading the folder reads as disabled, so none escapes
    // this query.
    try {
        return autostartEnabled(folder());
    } catch (const std::exception&) {
        return false;
    }
}

std::string setProgramAutostart(bool enable) {
    const std::string autostart = folder();
    const std::string entry = autostart + kDesktopId + ".desktop";
    // Removal needs no executable path, so it works even where /proc/self/exe cannot be read.
    if (!enable) {
        disableAutostart(autostart);
        return "Quorandel no longer starts with the desktop session (" + entry + " removed)";
    }
    const std::string executable = runningExecutable();
    enableAutostart(autostart, autostartEntryText(installedDesktopEntry(executable), executable));
    return "Quorandel starts with your next desktop session: " + entry + " runs " + executable;
}

} // namespace quorandel::platform_linux
