// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/CommandLine.h"

#include "host/QtOptions.h"

#include <exception>
#include <string>
#include <vector>

#ifndef QUORANDEL_VERSION
// When the build defines no version, --version prints this placeholder after the program name.
#define QUORANDEL_VERSION "unknown"
#endif

namespace quorandel {
namespace {

// Printed unchanged by --help and nowhere else; the exit code is then 0.
const char* const kUsage = R"(Usage: quorandel [--headless] [Qt options]
       quorandel --check [FILE]
       quorandel --autostart | --no-autostart
       quorandel --help | --version

Watches folders and runs a command for every new or changed file that matches a mask. Without options
it starts in the notification area (or headless without a display); a second start brings the running
copy's window forward.

Options:
  --autostart     Start Quorandel with the desktop session: write the entry
                  ~/.config/autostart/com.dastmoor.Quorandel.desktop for this program, and end.
  --no-autostart  Remove that entry, and end.
  --check [FILE]  Run no watcher: load the settings and every watcher, print each with its state as
                  the watcher list shows it and, for FILE (or a sample name in the watcher's folder),
                  every argument its command would receive, one per line (\\ \n \t \xHH where not
                  printable). Exit code 0 when every enabled watcher would start, 1 otherwise.
  --headless      Run without windows even when a display is there.
  --help          Show this help and end.
  --version       Show the version and end.

Qt's own options (--platform NAME, --style NAME, --reverse, ...) are handed to Qt.

Watchers and settings live in $XDG_CONFIG_HOME/quorandel/ (~/.config/quorandel/), unless the
executable's folder holds its settings file <executable>.ini: such a portable copy keeps everything
beside the executable.
)";

// Each misuse ends the parse at the first bad argument, because every caller returns this value at
// once; 2 sets misuse apart from a failed check or autostart change, which give 1.
int usageError(std::ostream& err, const std::string& message) {
    err << "quorandel: " << message << "\nTry 'quorandel --help' for more information.\n";
    return 2;
}

} // namespace

std::optional<int> handleCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err,
                                     const CommandLineServices& services) {
    // Drops argv[0], the program's own name; when argc is 0 both ends are argv, so the list is
    // empty and the program starts as usual.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    bool check = false;
    bool help = false;
    bool version = false;
    std::optional<bool> autostart;
    std::optional<std::string> file;
    // After "--" no argument is an option any more: "--check -- -x" takes "-x" as FILE, and any
    // other argument then is unexpected.
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--check") {
            check = true;
        } else if (!optionsEnded && arg.rfind("--check=", 0) == 0) {
            check = true;
            file = arg.substr(8);
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            help = true;
        } else if (!optionsEnded && arg == "--version") {
            version = true;
        } else if (!optionsEnded && arg == "--headless") {
        } else if (!optionsEnded && (arg == "--autostart" || arg == "--no-autostart")) {
            // Of several --autostart and --no-autostart, the last one given decides.
            autostart = arg == "--autostart";
        } else if (!optionsEnded && qtOption(arg) == QtOption::WithValue) {
            // The value is skipped unread, so "--platform offscreen" passes; a value option as the
            // last argument is a usage error.
            if (++i == args.size())
                return usageError(err, "option '" + arg + "' needs a value");
        } else if (!optionsEnded && qtOption(arg) == QtOption::Flag) {
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to count as an option: it falls through to become FILE or an
            // unexpected argument.
            return usageError(err, "unknown option '" + arg + "'");
        } else if (check && !file) {
            // Only the first bare argument after --check becomes FILE; "a.txt --check" is refused,
            // because check is still false when "a.txt" is read.
            file = arg;
        } else {
            return usageError(err, "unexpected argument '" + arg + "'");
        }
    }
    // Precedence holds whatever the order given: help, then version, then autostart, then check;
    // "--version --help" prints the help. Any usage error has already returned above.
    if (help) {
        out << kUsage;
        return 0;
    }
    if (version) {
        out << "quorandel " << QUORANDEL_VERSION << "\n";
        return 0;
    }
    if (autostart) {
        // The message names the option as given, e.g. "--check and --no-autostart cannot be
        // combined"; with --help or --version, autostart is not reached at all.
        if (check)
            return usageError(err, "--check and --" + std::string(*autostart ? "" : "no-") +
                                       "autostart cannot be combined");
        try {
            // What setAutostart reports goes to out; an exception from it gives exit code 1 with
            // its text on err.
            out << services.setAutostart(*autostart) << "\n";
        } catch (const std::exception& e) {
            err << "quorandel: " << e.what() << "\n";
            return 1;
        }
        return 0;
    }
    // Nothing to handle here: --headless and the Qt options were only checked, and the usual start
    // goes on.
    if (!check)
        return std::nullopt;
    try {
        // The location must be set before runCheck reads the settings and definitions; a failure
        // here is 1, not the usage code 2.
        services.applyDataLocation();
    } catch (const std::exception& e) {
        err << "quorandel: " << e.what() << "\n";
        return 1;
    }
    // The check's own result, 0 or 1, becomes the exit code.
    return services.runCheck(file, out);
}

} // namespace quorandel
