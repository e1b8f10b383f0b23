/*
 * Two checks for the watcher editor: whether a definition may be saved, and whether its command
 * can be tried out.
 */
#include "config/UnitEditorRules.h"

#include "platform/PathRules.h"

#include <filesystem>

namespace quorandel {
namespace {

bool isBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

bool canSaveDefinition(const TWatcherDefinition& definition) {
    std::error_code ec;
    // The folder test uses the native path, and a filesystem error counts as no folder, the same
    // as a missing one.
    return !isBlank(definition.cbxType()) && !isBlank(definition.txtCommand()) &&
           !definition.txtFolder().empty() &&
           std::filesystem::is_directory(platform::nativePath(definition.txtFolder()), ec);
}

bool canTestCommand(const TWatcherDefinition& definition) {
    return !definition.IsExplorerCommand();
}

} // namespace quorandel
