// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/FolderProblem.h"

#include "engine/FolderError.h"
#include "platform/PathRules.h"

namespace quorandel {

LoadError folderRootProblem(const std::string& folder) {
    return platform::pathRoot(folder).empty() ? LoadError::LE_DRIVE : LoadError::LE_NONE;
}

LoadError folderProblem(const std::error_code& error) {
    // Before the test for a missing folder: on Windows a drive that is not there counts as missing too.
    if (platform::meansDriveOffline(error))
        return LoadError::LE_DRIVE;
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return LoadError::LE_PATH;
    return LoadError::LE_OTHER;
}

LoadError folderProblem(const std::exception& failure) {
    const auto* folderError = dynamic_cast<const FolderError*>(&failure);
    return folderError ? folderProblem(folderError->code()) : LoadError::LE_OTHER;
}

} // namespace quorandel
