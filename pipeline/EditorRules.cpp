// SPDX-License-Identifier: GPL-3.0-or-later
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
    // A file written by hand may hold an index the lists do not have; such a watcher would not start.
    if (definition.eventIndex() == WatcherDefinition::kNone)
        return "Choose which files count: New Files, Changed Files or New or Changed Files";
    if (definition.runModeIndex() == WatcherDefinition::kNone)
        return "Choose how the command runs: for each file, or once using all filenames";
    if (isBlank(definition.command()))
        return "The command is empty";
    if (const std::string error = definition.commandSplitError(); !error.empty())
        return "The command cannot be split into words: " + error;
    return {};
}

bool canTestCommand(const WatcherDefinition& definition) {
    return !definition.isVerbCommand();
}

} // namespace quorandel
