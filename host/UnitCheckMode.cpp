/*
 * Prints a dry run of start-up without writing anything or starting a command: runCheckMode reads
 * the settings and every definition file, then reports for each watcher its row, whether it would
 * start, and what its command would start for one file. checkRow repeats the registry's start
 * rules, with a folder listing taking the monitor's place. printArguments drives the real launch
 * path through a recording shell, so the argument vectors can be printed without being run.
 * escapeArgument keeps every printed value on one line. The exit code is 0 only when the settings
 * and every enabled watcher would start.
 */
#include "host/UnitCheckMode.h"

#include "base/UnitText.h"
#include "config/UnitCaptions.h"
#include "config/UnitDataFolder.h"
#include "config/UnitIniInteger.h"
#include "config/UnitProfileFile.h"
#include "config/UnitSettings.h"
#include "config/UnitWatcherDefinition.h"
#include "engine/UnitFileMask.h"
#include "engine/UnitFolderListing.h"
#include "host/UnitProgram.h"
#include "pipeline/UnitCommandBound.h"
#include "pipeline/UnitCommandLauncher.h"
#include "pipeline/UnitFormatCommand.h"
#include "pipeline/UnitWatcherRegistry.h"
#include "platform/PathRules.h"

#include <filesystem>
#include <vector>

namespace quorandel {
namespace {

// The row the watcher list would show, by the rules the registry starts monitors with; the monitor's own
// start is stood in for by listing the folder with the mask, which raises what that start would raise.
RuleData checkRow(const std::string& file, const TWatcherDefinition& loader, platform::Directory& directory) {
    RuleData row;
    row.caption = filenameToCaption(file);
    row.folder = loader.Folder();
    row.filter = loader.FileType();
    row.command = loader.Command();
    row.enabled = loader.ActionEnabled();
    row.config = file;
    // A switched-off watcher keeps its fields, but its folder is never checked or listed.
    if (!row.enabled)
        return row;
    row.loadErr = TWatcherRegistry::folderProblem(row.folder);
    // A missing path also switches the row off; any other folder problem keeps it enabled with the
    // error. Either way the listing is skipped.
    if (row.loadErr != TLoadError::LE_NONE) {
        if (row.loadErr == TLoadError::LE_PATH)
            row.enabled = false;
        return row;
    }
    // Only the listing's exception is caught here; its message becomes the row's error under
    // LE_OTHER.
    try {
        listMatchingFiles(directory, row.folder, row.filter, false);
    } catch (const std::exception& e) {
        row.loadErr = TLoadError::LE_OTHER;
        row.loadErrMsg = e.what();
    }
    return row;
}

// What the dispatch would start for path, found by the real launcher with nothing started.
void printArguments(const TWatcherDefinition& loader, const std::string& path,
                    const CheckModeServices& services, std::ostream& out) {
    // Every argument vector the shell is asked to start lands here instead of being run. The
    // recording shell lives until this function returns.
    std::vector<std::vector<std::string>> starts;
    const std::unique_ptr<platform::Shell> recording =
        services.recordingShell([&starts](const std::vector<std::string>& argv) { starts.push_back(argv); });
    platform::Shell& shell = *recording;
    out << "  file: " << escapeArgument(path) << "\n";
    int error = 0;
    if (loader.IsExplorerCommand()) {
        // A verb goes through ExecuteVerb, where a result of 32 or less is treated as a failure
        // and the file-not-found code gets its own message.
        const long long result = ExecuteVerb(shell, 0, loader.ExplorerCommand(), path);
        if (result == platform::kShellFileNotFound)
            out << "  cannot start: a verb opens an existing file only; this one does not exist\n";
        else if (result <= 32)
            out << "  cannot start: no application for the verb " << escapeArgument(loader.ExplorerCommand())
                << "\n";
    } else {
        // A single-run watcher formats its command as a batch of this one path, and the others
        // substitute the path. The same line is printed and then handed to the recording shell.
        const std::string line = loader.SingleRun() ? formatBatchCommand(loader.Command(), {path})
                                                    : formatCommand(loader.Command(), path);
        out << "  command line: " << escapeArgument(line) << "\n";
        error = ExecuteCommand(shell, 0, line);
        if (error != 0)
            out << "  cannot start: " << SystemErrorText(error) << "\n";
    }
    for (const auto& argv : starts)
        for (std::size_t i = 0; i < argv.size(); ++i)
            out << "  argv[" << i << "]: " << escapeArgument(argv[i]) << "\n";
    // If nothing was recorded, no error came back and the command line was not empty, the output
    // says the desktop opened the file.
    if (starts.empty() && error == 0 && !loader.IsExplorerCommand() && !loader.Command().empty())
        out << "  (opened by the desktop; no program of its own)\n";
}

// The settings as the program would read them, nothing written back. False when start-up would end.
bool printSettings(std::ostream& out) {
    const std::string file = GetSettingsFile();
    out << "Settings: " << escapeArgument(file)
        << (std::filesystem::exists(platform::nativePath(file)) ? "" : " (missing: the defaults apply)")
        << "\n";
    // Each entry is read with its default, so a missing file prints every default.
    const TProfileFile ini(file);
    bool startsUp = true;
    for (const TSettings::Entry& entry : TSettings::table()) {
        const std::string value = ini.ReadString(entry.section, entry.key, entry.defaultValue);
        out << "  " << entry.key << "=" << escapeArgument(value) << "\n";
        const auto is = [&entry](Setting setting) { return &entry == &TSettings::entry(setting); };
        // Only these three values are checked as integers here. A bad queue delay or retry time
        // makes the result false, while a bad unlock wait is printed and leaves the result as it
        // was.
        if (is(Setting::ExecuteQueueDelay) || is(Setting::RetryTimeMs) || is(Setting::NolockWaitMs)) {
            if (!tryStrToInt(value)) {
                out << "  error: " << entry.key << ": ''" << escapeArgument(value)
                    << "'' is not a valid integer value\n";
                startsUp = startsUp && is(Setting::NolockWaitMs);
            }
        }
    }
    // A limit of 0 or less prints as no limit. Its error is printed but does not change the
    // result.
    const TMaxRunningCommands maxRunning = readMaxRunningCommands(file);
    out << "  MAX_RUNNING_COMMANDS=" << maxRunning.value << (maxRunning.value > 0 ? "" : " (no limit)")
        << "\n";
    if (!maxRunning.error.empty())
        out << "  error: " << maxRunning.error << "\n";
    return startsUp;
}

} // namespace

// Backslash, newline, carriage return and tab get C escapes, printable ASCII passes through, and a
// valid UTF-8 sequence is copied whole. Every other byte becomes \xHH, so a tab followed by byte
// 0x01 prints as "\t\x01".
std::string escapeArgument(const std::string& argument) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < argument.size();) {
        const auto c = static_cast<unsigned char>(argument[i]);
        std::size_t length = 0;
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else if (c >= 0x80 && (length = utf8SequenceAt(argument, i)) != 0) {
            out.append(argument, i, length);
            i += length;
            continue;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
        ++i;
    }
    return out;
}

// Builds a name the mask should match: the first '*' becomes "example" and later ones add nothing,
// '?' becomes 'x', and a set gives its first character or '_' when negated. For "*.[ch]" this
// gives "example.c". If TFileMask rejects the name or raises, "example" is returned.
std::string sampleFileName(const std::string& mask) {
    if (mask.empty() || mask == "*.*")
        return "example.txt";
    std::string name;
    bool starUsed = false;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        if (c == '*') {
            if (!starUsed)
                name += "example";
            starUsed = true;
        } else if (c == '?') {
            name += 'x';
        } else if (c == '[') {
            // The search starts at i+2, so a ']' straight after '[' counts as a member of the set.
            // Without a closing bracket the '[' is copied literally.
            const auto close = mask.find(']', i + 2);
            if (close == std::string::npos) {
                name += c;
                continue;
            }
            const bool negated = mask[i + 1] == '!';
            // A negated set: a character no set of a file mask is likely to exclude.
            name += negated ? '_' : mask[i + 1];
            i = close;
        } else {
            name += c;
        }
    }
    try {
        if (TFileMask(mask).matches(name))
            return name;
    } catch (const std::exception&) {
    }
    return "example";
}

int runCheckMode(const std::optional<std::string>& file, std::ostream& out,
                 const CheckModeServices& services) {
    bool allStart = printSettings(out);
    std::optional<std::string> given;
    // A given file is made absolute and normalized, and it replaces the sample name in every
    // watcher's command.
    if (file)
        given = platform::textPath(std::filesystem::absolute(platform::nativePath(*file)).lexically_normal());
    int watchers = 0;
    int wouldStart = 0;
    int enabled = 0;
    for (const std::string& definition : TWatcherRegistry::definitionFiles()) {
        TWatcherDefinition loader;
        loader.load(definition);
        const RuleData row = checkRow(definition, loader, services.directory);
        ++watchers;
        const bool starts = row.enabled && row.loadErr == TLoadError::LE_NONE;
        // Counting follows the definition's switch, not the row's. A watcher switched off by a
        // missing path still counts as enabled and fails the check.
        if (loader.ActionEnabled()) {
            ++enabled;
            wouldStart += starts ? 1 : 0;
            allStart = allStart && starts;
        }
        out << "\nWatcher: " << escapeArgument(ruleStatusText(row)) << "\n";
        out << "  definition: " << escapeArgument(definition) << "\n";
        out << "  folder: " << escapeArgument(row.folder) << "\n";
        out << "  mask: " << escapeArgument(row.filter) << "\n";
        out << "  command: " << escapeArgument(row.command) << "\n";
        out << "  would start: " << (starts ? "yes" : "no") << "\n";
        // The trailing slash lets the sample name join the folder as a path; an empty folder
        // leaves the name bare.
        std::string folder = row.folder;
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        printArguments(loader, given.value_or(folder + sampleFileName(row.filter)), services, out);
    }
    out << "\n" << watchers << " watcher(s), " << enabled << " enabled, " << wouldStart << " would start\n";
    return allStart ? 0 : 1;
}

} // namespace quorandel
