// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/DataFolder.h"
#include "tests/support/TempDir.h"

#include <string>

namespace quorandel::testing {

// A temporary data folder and settings file for one test; the previous ones come back afterwards.
class ConfigDataFolder {
public:
    ConfigDataFolder() : oldFolder_(dataFolderPath()), oldSettings_(settingsFilePath()) {
        setDataFolderPath(dir_.str());
        setSettingsFilePath(dir_.at("quorandel.ini"));
    }
    ~ConfigDataFolder() {
        setDataFolderPath(oldFolder_);
        setSettingsFilePath(oldSettings_);
    }
    ConfigDataFolder(const ConfigDataFolder&) = delete;
    ConfigDataFolder& operator=(const ConfigDataFolder&) = delete;

    const TempDir& dir() const { return dir_; }
    // The full path of name inside the data folder.
    std::string file(const std::string& name) const { return dataFolderPath() + name; }

private:
    TempDir dir_;
    std::string oldFolder_;
    std::string oldSettings_;
};

} // namespace quorandel::testing
