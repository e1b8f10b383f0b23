/*
 * The watcher list's row commands, each given a caption that captionToFilename turns into a
 * definition file. Enable/Disable and Duplicate first insist that this file is still a regular
 * file and raise TWatcherMissing otherwise. Each command works through a fresh TWatcherDefinition
 * of its own.
 */
#include "config/UnitWatcherActions.h"

#include "config/UnitCaptions.h"
#include "config/UnitWatcherDefinition.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace quorandel {
namespace {

// The definition file of caption, which must still exist.
std::string existingDefinition(const std::string& caption) {
    const std::string file = captionToFilename(caption);
    std::error_code ignored;
    // A filesystem error here counts the same as a missing file.
    if (!std::filesystem::is_regular_file(file, ignored))
        throw TWatcherMissing("The watcher \"" + caption + "\" no longer exists: its file \"" + file +
                              "\" is missing.");
    return file;
}

} // namespace

bool toggleWatcherEnabled(const std::string& caption) {
    const std::string file = existingDefinition(caption);
    TWatcherDefinition definition;
    definition.load(file);
    // setActionEnabled saves to the file the load just recorded, so the load must come first.
    definition.setActionEnabled(!definition.ActionEnabled());
    return definition.ActionEnabled();
}

std::string duplicateWatcher(const std::string& caption) {
    const std::string file = existingDefinition(caption);
    TWatcherDefinition definition;
    return definition.duplicate(file);
}

void deleteWatcher(const std::string& caption) {
    const std::string file = captionToFilename(caption);
    std::error_code error;
    // A file that is already gone sets no error, so deleting twice does not throw; only a real
    // failure does.
    std::filesystem::remove(file, error);
    if (error)
        throw std::runtime_error("The watcher \"" + caption + "\" could not be deleted: \"" + file +
                                 "\": " + error.message());
}

} // namespace quorandel
