#include "pipeline/EditorRules.h"

#include "engine/FileMask.h"
#include "platform/PathRules.h"

#include <filesystem>
#include <stdexcept>

namespace quorandel {
namespace {

bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The error the watcher's listing would raise for the mask, or "".
std::string maskError(const std::string& mask) {
    try {
        checkMaskCharacters(mask);
        FileMask check(mask);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace

std::string saveRefusal(const WatcherDefinition& definition, const std::string& savedFolder) {
    const std::string& folder = definition.folder();
    // A relative folder would depend on the folder the program happens to start in.
    if (!isBlank(folder) && platform::pathRoot(folder).empty())
        return "The folder is not a full path";
    std::error_code ec;
    const bool unchanged = !savedFolder.empty() && folder == savedFolder;
    if (!unchanged && (isBlank(folder) || !std::filesystem::is_directory(platform::nativePath(folder), ec)))
        return "The folder does not exist";
    if (const std::string error = maskError(definition.mask()); !error.empty())
        return "The mask is not valid: " + error;
    if (isBlank(definition.command()))
        return "The command is empty";
    return {};
}

bool canTestCommand(const WatcherDefinition& definition) {
    return !definition.isVerbCommand();
}

} // namespace quorandel
