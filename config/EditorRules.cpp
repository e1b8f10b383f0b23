/*
 * Decides what the watcher editor allows: saving needs a non-blank mask and command and an
 * existing folder, and testing needs a command that is not a verb command.
 */
#include "config/EditorRules.h"

#include "platform/PathRules.h"

#include <filesystem>

namespace quorandel {
namespace {

bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

bool canSaveDefinition(const WatcherDefinition& definition) {
    std::error_code ec;
    // The error_code overload keeps an unreadable folder from raising; it simply counts as
    // missing.
    return !isBlank(definition.mask()) && !isBlank(definition.command()) && !definition.folder().empty() &&
           std::filesystem::is_directory(platform::nativePath(definition.folder()), ec);
}

bool canTestCommand(const WatcherDefinition& definition) {
    return !definition.isVerbCommand();
}

} // namespace quorandel
