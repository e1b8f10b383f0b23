// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/CheckMode.h"

#include "base/Text.h"
#include "config/Captions.h"
#include "config/DataFolder.h"
#include "config/FileError.h"
#include "config/Settings.h"
#include "config/WatcherDefinition.h"
#include "engine/FileMask.h"
#include "engine/FolderListing.h"
#include "host/Program.h"
#include "pipeline/CatchUpState.h"
#include "pipeline/CommandBound.h"
#include "pipeline/CommandLauncher.h"
#include "pipeline/FolderProblem.h"
#include "pipeline/FormatCommand.h"
#include "pipeline/WatcherRegistry.h"
#include "platform/PathRules.h"

#include <filesystem>
#include <vector>

namespace quorandel {
namespace {

// The row the watcher list would show, by the rules the registry starts monitors with; the monitor's own
// start is stood in for by listing the folder with the mask, which raises what that start would raise.
WatcherRow checkRow(const std::string& file, const WatcherDefinition& loader,
                    platform::Directory& directory) {
    // Every row keeps the definition's folder, mask and command, so a row that fails a check still
    // shows what was configured.
    WatcherRow row;
    row.caption = filenameToCaption(file);
    row.folder = loader.folder();
    row.filter = loader.matchMask();
    row.command = loader.command();
    row.enabled = loader.enabled();
    row.config = file;
    // A disabled watcher is reported as it stands, with no folder or start checks and the load
    // error left at its default.
    if (!row.enabled)
        return row;
    if (const std::string reason = loader.notStartedReason(); !reason.empty()) {
        row.loadErr = LoadError::LE_OTHER;
        row.loadError = reason;
        return row;
    }
    row.loadErr = folderRootProblem(row.folder);
    if (row.loadErr != LoadError::LE_NONE)
        return row;
    // Only the errors matter here: the listing itself is thrown away and no write times are read.
    try {
        listMatchingFiles(directory, row.folder, row.filter, false);
    } catch (const std::exception& e) {
        row.loadErr = folderProblem(e);
        // A path problem also clears enabled, so the row counts as not starting; only a problem of
        // the other kind carries the exception text.
        if (row.loadErr == LoadError::LE_PATH)
            row.enabled = false;
        else if (row.loadErr == LoadError::LE_OTHER)
            row.loadError = e.what();
    }
    return row;
}

// What the dispatch would start for path, found by the real launcher with nothing started.
void printArguments(const WatcherDefinition& loader, const std::string& path,
                    const CheckModeServices& services, std::ostream& out) {
    // Each argv the recording shell is asked to start lands here, in order, and no process is run.
    std::vector<std::vector<std::string>> starts;
    const std::unique_ptr<platform::Shell> recording =
        services.recordingShell([&starts](const std::vector<std::string>& argv) { starts.push_back(argv); });
    platform::Shell& shell = *recording;
    out << "  file: " << escapeArgument(path) << "\n";
    std::error_code error;
    if (loader.isVerbCommand()) {
        const auto opened = executeVerb(shell, 0, loader.verb(), path);
        // A missing file is told apart from any other verb failure, which is reported as having no
        // application for the verb.
        if (!opened && opened.error() == std::errc::no_such_file_or_directory)
            out << "  cannot start: a verb opens an existing file only; this one does not exist\n";
        else if (!opened)
            out << "  cannot start: no application for the verb " << escapeArgument(loader.verb()) << "\n";
    } else {
        // A batch watcher is shown with a list of just this one path, through the same batch
        // formatter and word splitter the dispatch uses.
        const bool batch = loader.runsOnceForAll();
        const std::string line =
            batch ? formatBatchCommand(loader.command(), {path}) : formatCommand(loader.command(), path);
        out << "  command line: " << escapeArgument(line) << "\n";
        try {
            const auto started = executeCommand(shell, 0,
                                                batch ? batchCommandWords(loader.command(), {path})
                                                      : commandWords(loader.command(), path));
            if (!started)
                error = started.error();
        } catch (const std::runtime_error&) {
            error = std::make_error_code(std::errc::invalid_argument);
        }
        if (error)
            out << "  cannot start: " << systemErrorText(error) << "\n";
    }
    for (const auto& argv : starts)
        for (std::size_t i = 0; i < argv.size(); ++i)
            out << "  argv[" << i << "]: " << escapeArgument(argv[i]) << "\n";
    // When a non-empty command recorded no argv and gave no error, the launch went through without
    // a program argv, and the output puts it down to the desktop.
    if (starts.empty() && !error && !loader.isVerbCommand() && !loader.command().empty())
        out << "  (opened by the desktop; no program of its own)\n";
}

// The settings as the program would read them, nothing written back, checked as the start checks them.
// False when start-up would end.
bool printSettings(std::ostream& out) {
    const std::string file = settingsFilePath();
    out << "Settings: " << escapeArgument(file)
        << (std::filesystem::exists(platform::nativePath(file)) ? "" : " (missing: the defaults apply)")
        << "\n";
    Settings settings(file);
    settings.load();
    // A start says so too, and goes on with the defaults.
    if (settings.readError())
        out << "  note: " << escapeArgument(unreadableFile(file, settings.readError()).what())
            << " (the defaults apply)\n";
    for (std::size_t i = 0; i < Settings::table().size(); ++i)
        out << "  " << Settings::table()[i].key << "="
            << escapeArgument(settings.text(static_cast<Setting>(i))) << "\n";
    // Only a throw from startTimings makes the result false; an unreadable file or a bad
    // MAX_RUNNING_COMMANDS or CATCH_UP value is printed but leaves it true.
    bool startsUp = true;
    try {
        static_cast<void>(settings.startTimings());
    } catch (const std::exception& e) {
        out << "  error: " << escapeArgument(e.what()) << "\n";
        startsUp = false;
    }
    const MaxRunningCommands maxRunning = readMaxRunningCommands(settings);
    out << "  MAX_RUNNING_COMMANDS=" << maxRunning.value << (maxRunning.value > 0 ? "" : " (no limit)")
        << "\n";
    if (!maxRunning.error.empty())
        out << "  error: " << maxRunning.error << "\n";
    const CatchUpSetting catchUp = readCatchUpSetting(settings);
    out << "  CATCH_UP=" << (catchUp.enabled ? 1 : 0) << "\n";
    if (!catchUp.error.empty())
        out << "  error: " << escapeArgument(catchUp.error) << "\n";
    return startsUp;
}

} // namespace

std::string escapeArgument(const std::string& argument) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    // Backslash is doubled so that the \x, \n, \r and \t escapes written here can be told apart
    // from the text itself.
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

// Builds a name the mask should match, so a command line can be shown without a real file. For
// example "*.log" gives "example.log" and "data?[0-9].csv" gives "datax0.csv".
std::string sampleFileName(const std::string& mask) {
    if (mask.empty() || mask == "*.*")
        return "example.txt";
    std::string name;
    bool starUsed = false;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        if (c == '*') {
            // Only the first star adds text: "*_*.txt" gives "example_.txt".
            if (!starUsed)
                name += "example";
            starUsed = true;
        } else if (c == '?') {
            name += 'x';
        } else if (c == '[') {
            // The search starts at i + 2, so a ']' straight after '[' is a member of the set, not
            // its end. With no closing bracket, the '[' is copied as a plain character.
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
    // The built name is checked against the real matcher. If it does not match, or the mask
    // throws, the plain "example" is returned.
    try {
        if (FileMask(mask).matches(name))
            return name;
    } catch (const std::exception&) {
    }
    return "example";
}

int runCheckMode(const std::optional<std::string>& file, std::ostream& out,
                 const CheckModeServices& services) {
    bool allStart = printSettings(out);
    std::optional<std::string> given;
    // A given file is made absolute and normalized once, then used for every watcher in place of a
    // sample name.
    if (file)
        given = platform::textPath(std::filesystem::absolute(platform::nativePath(*file)).lexically_normal());
    int watchers = 0;
    int wouldStart = 0;
    int enabled = 0;
    for (const std::string& definition : WatcherRegistry::definitionFiles()) {
        WatcherDefinition loader;
        loader.load(definition);
        const WatcherRow row = checkRow(definition, loader, services.directory);
        ++watchers;
        // Only definitions enabled in their file count toward enabled, would start and the exit
        // code. A row disabled by a path problem still counts as enabled, but not as starting.
        const bool starts = row.enabled && row.loadErr == LoadError::LE_NONE;
        if (loader.enabled()) {
            ++enabled;
            wouldStart += starts ? 1 : 0;
            allStart = allStart && starts;
        }
        out << "\nWatcher: " << escapeArgument(watcherStatusText(row)) << "\n";
        out << "  definition: " << escapeArgument(definition) << "\n";
        out << "  folder: " << escapeArgument(row.folder) << "\n";
        out << "  mask: " << escapeArgument(row.filter) << "\n";
        out << "  command: " << escapeArgument(row.command) << "\n";
        out << "  would start: " << (starts ? "yes" : "no") << "\n";
        std::string folder = row.folder;
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        printArguments(loader, given.value_or(folder + sampleFileName(row.filter)), services, out);
    }
    out << "\n" << watchers << " watcher(s), " << enabled << " enabled, " << wouldStart << " would start\n";
    // The exit code is 0 only when the settings allow a start and every enabled watcher would
    // start; otherwise it is 1.
    return allStart ? 0 : 1;
}

} // namespace quorandel
