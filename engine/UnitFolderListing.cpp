/*
 * Lists the non-directory entries of one folder whose names match a file mask, giving each its
 * full path and, when asked, its last write time. The mask is checked and parsed first, then the
 * folder text is checked. The directory listing does the matching, and its errors become runtime
 * errors with fixed messages.
 */
#include "engine/UnitFolderListing.h"

#include "engine/UnitFileMask.h"
#include "platform/PathRules.h"

#include <stdexcept>

namespace quorandel {
namespace {

void checkFolder(const std::string& folder) {
    // The checks run in this order, so a path that is both too long and holds a NUL is reported as
    // too long.
    if (platform::exceedsPathLimits(folder))
        throw std::runtime_error("The specified path is too long");
    if (folder.find('\0') != std::string::npos)
        throw std::runtime_error("The path format is not supported");
    if (folder.empty())
        throw std::runtime_error("Invalid characters in path");
}

} // namespace

std::vector<TListedFile> listMatchingFiles(platform::Directory& directory, const std::string& folder,
                                           const std::string& mask, bool withTimes,
                                           const std::function<bool(std::string_view name)>& timeWanted) {
    // The mask is checked before the folder, so a bad mask is raised even when the folder is
    // invalid too.
    checkMaskCharacters(mask);
    const TFileMask matcher(mask);
    checkFolder(folder);

    std::vector<platform::DirectoryEntry> entries;
    try {
        entries = directory.list(
            folder, [&matcher](std::string_view name) { return matcher.matches(name); }, withTimes,
            timeWanted);
    } catch (const platform::DirectoryError& error) {
        switch (error.kind()) {
        case platform::DirectoryError::Kind::NotFound:
            throw std::runtime_error("The specified path was not found");
        case platform::DirectoryError::Kind::TooLong:
            throw std::runtime_error("The specified path is too long");
        case platform::DirectoryError::Kind::Other:
            break;
        }
        // Errors of any other kind keep the directory's own message.
        throw std::runtime_error(error.what());
    }

    const std::string prefix = platform::withTrailingSeparator(folder);
    std::vector<TListedFile> files;
    files.reserve(entries.size());
    for (platform::DirectoryEntry& entry : entries) {
        if (entry.directory)
            continue;
        files.push_back({prefix + entry.name, entry.lastWriteNs});
    }
    return files;
}

} // namespace quorandel
