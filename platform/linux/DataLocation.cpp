#include "platform/linux/DataLocation.h"

#include "config/AtomicFile.h"
#include "config/DataFolder.h"
#include "platform/linux/PosixFileSync.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace quorandel::platform_linux {
namespace fs = std::filesystem;

namespace {

bool isWritableFolder(const fs::path& folder) {
    std::error_code ec;
    return fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

DataLocation resolveDataLocation(const std::string& executable, const char* xdgConfigHome, const char* home) {
    const fs::path exe(executable);
    if (exe.is_absolute() && isWritableFolder(exe.parent_path()))
        return {withSlash(exe.parent_path().string()), executable + ".ini"};

    fs::path base;
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        base = xdgConfigHome;
    else if (home != nullptr && home[0] == '/')
        base = fs::path(home) / ".config";
    else
        throw std::runtime_error("Unable to find a folder for the settings: HOME is not set");
    const fs::path folder = base / "quorandel";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder))
        throw std::runtime_error("Unable to create the folder " + folder.string());
    const std::string dataFolder = withSlash(folder.string());
    return {dataFolder, dataFolder + "quorandel.ini"};
}

DataLocation resolveDataLocation() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return resolveDataLocation(ec ? std::string() : exe.string(), std::getenv("XDG_CONFIG_HOME"),
                               std::getenv("HOME"));
}

void applyDataLocation() {
    const DataLocation location = resolveDataLocation();
    setDataFolderPath(location.dataFolder);
    setSettingsFilePath(location.settingsFile);
    setFileSync(&systemFileSync());
}

} // namespace quorandel::platform_linux
