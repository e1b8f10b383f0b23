// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/FolderListing.h"

#include "engine/FileMask.h"
#include "engine/FolderError.h"
#include "platform/PathRules.h"

#include <system_error>

namespace quorandel {
namespace {

// The checks run in this order: length, then an embedded NUL, then empty. An empty folder is
// reported as invalid characters.
void checkFolder(const std::string& folder) {
    if (platform::exceedsPathLimits(folder))
        throw FolderError("The specified path is too long",
                          std::make_error_code(std::errc::filename_too_long));
    if (folder.find('\0') != std::string::npos)
        throw FolderError("The path format is not supported",
                          std::make_error_code(std::errc::invalid_argument));
    if (folder.empty())
        throw FolderError("Invalid characters in path", std::make_error_code(std::errc::invalid_argument));
}

// The text shown for a folder that cannot be listed.
std::string listingErrorText(const std::error_code& error) {
    // A missing folder and a path through a non-directory both report "not found".
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
        return "The specified path was not found";
    if (error == std::errc::filename_too_long)
        return "The specified path is too long";
    // Any other code falls back to the system's own message.
    return error.message();
}

} // namespace

std::vector<ListedFile> listMatchingFiles(platform::Directory& directory, const std::string& folder,
                                          const std::string& mask, bool withTimes,
                                          const std::function<bool(std::string_view name)>& timeWanted) {
    // The mask is checked and compiled before the folder, so a bad mask raises even when the
    // folder is bad too, and both happen before anything is read.
    checkMaskCharacters(mask);
    const FileMask matcher(mask);
    checkFolder(folder);

    auto listed = directory.list(
        folder, [&matcher](std::string_view name) { return matcher.matches(name); }, withTimes, timeWanted);
    if (!listed)
        throw FolderError(listingErrorText(listed.error()), listed.error());
    std::vector<platform::DirectoryEntry>& entries = *listed;

    // The folder is joined with one separator once, then prefixed to every name.
    const std::string prefix = platform::withTrailingSeparator(folder);
    std::vector<ListedFile> files;
    files.reserve(entries.size());
    for (platform::DirectoryEntry& entry : entries) {
        // Directories are dropped after the mask has matched them, so a directory with a matching
        // name does not appear in the result.
        if (entry.directory)
            continue;
        files.push_back({prefix + entry.name, entry.lastWriteNs});
    }
    return files;
}

} // namespace quorandel
