// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/DataLocation.h"

#include "config/AtomicFile.h"
#include "config/DataFolder.h"
#include "platform/linux/PosixFileSync.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quorandel::platform_linux {
namespace fs = std::filesystem;

namespace {

std::string withSlash(std::string folder) {
    // Adds '/' only when it is missing, so "/a" and "/a/" both give "/a/"; an empty folder becomes
    // "/".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

DataLocation resolveDataLocation(const std::string& executable, const char* xdgConfigHome, const char* home) {
    const fs::path exe(executable);
    // Whatever the folder allows: a build folder or ~/.local/bin is writable, yet no place for watchers
    // that must outlive it. A settings file of a link's own counts, even one that leads nowhere yet.
    std::error_code ec;
    // symlink_status rather than status, so even a dangling link named like the executable plus
    // ".ini" counts. For example, "/opt/q/quorandel" beside "/opt/q/quorandel.ini" gives the data
    // folder "/opt/q/". A relative or empty executable path skips this check.
    if (exe.is_absolute() && fs::exists(fs::symlink_status(executable + ".ini", ec)))
        return {withSlash(exe.parent_path().string()), executable + ".ini"};

    fs::path base;
    // A relative XDG_CONFIG_HOME or HOME is ignored, as if it were unset.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        base = xdgConfigHome;
    else if (home != nullptr && home[0] == '/')
        base = fs::path(home) / ".config";
    else
        throw std::runtime_error("Unable to find a folder for the settings: HOME is not set");
    const fs::path folder = base / "quorandel";
    // Errors land in ec and are not checked here; is_directory decides instead, so a folder that
    // already exists passes.
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder))
        throw std::runtime_error("Unable to create the folder " + folder.string());
    const std::string dataFolder = withSlash(folder.string());
    // For example, a base of "/home/u/.config" gives "/home/u/.config/quorandel/" and
    // "/home/u/.config/quorandel/quorandel.ini".
    return {dataFolder, dataFolder + "quorandel.ini"};
}

DataLocation resolveDataLocation() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the empty path is not absolute, so only the XDG or HOME folder
    // is used.
    return resolveDataLocation(ec ? std::string() : exe.string(), std::getenv("XDG_CONFIG_HOME"),
                               std::getenv("HOME"));
}

bool manualPageInstalled(const std::string& executable) {
    const fs::path exe(executable);
    if (!exe.is_absolute())
        return false;
    // Looks one level above the executable's folder, so "/usr/bin/quorandel" is checked in
    // "/usr/share/man/man1".
    const fs::path folder = exe.parent_path().parent_path() / "share" / "man" / "man1";
    std::error_code ec;
    for (const char* name : {"quorandel.1", "quorandel.1.gz"})
        if (fs::is_regular_file(folder / name, ec))
            return true;
    return false;
}

bool manualPageInstalled() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return !ec && manualPageInstalled(exe.string());
}

void applyDataLocation() {
    // Resolving may throw before any setter runs, so a failure leaves the earlier paths and file
    // sync in place.
    const DataLocation location = resolveDataLocation();
    setDataFolderPath(location.dataFolder);
    setSettingsFilePath(location.settingsFile);
    setFileSync(&systemFileSync());
}

} // namespace quorandel::platform_linux
