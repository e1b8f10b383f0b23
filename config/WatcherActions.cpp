// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/WatcherActions.h"

#include "config/Captions.h"
#include "config/CatchUpFile.h"
#include "config/FileError.h"
#include "config/WatcherDefinition.h"
#include "platform/PathRules.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quorandel {
namespace {

// The definition file, which must still exist. A name that is there but no file to read (a pipe, a link
// to nothing) goes on to the load, which says why it cannot be read.
const std::string& existingDefinition(const std::string& file) {
    std::error_code ignored;
    if (!std::filesystem::exists(std::filesystem::symlink_status(platform::nativePath(file), ignored)))
        throw WatcherMissing("The watcher \"" + filenameToCaption(file) + "\" no longer exists: its file \"" +
                             file + "\" is missing.");
    return file;
}

} // namespace

bool toggleWatcherEnabled(const std::string& file) {
    WatcherDefinition definition;
    definition.load(existingDefinition(file));
    if (definition.readError())
        throw unreadableFile(file, definition.readError());
    definition.setEnabledAndSave(!definition.enabled());
    return definition.enabled();
}

std::string duplicateWatcher(const std::string& file) {
    WatcherDefinition definition;
    return definition.duplicate(existingDefinition(file));
}

void deleteWatcher(const std::string& file) {
    std::error_code error;
    std::filesystem::remove(platform::nativePath(file), error);
    if (error)
        throw std::runtime_error("The watcher \"" + filenameToCaption(file) + "\" could not be deleted: \"" +
                                 file + "\": " + error.message());
    // Its catch-up state would otherwise wait for a watcher of the same name made later.
    std::error_code ignored;
    std::filesystem::remove(platform::nativePath(catchUpFilePath(file)), ignored);
}

} // namespace quorandel
