// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/CommandLine.h"

#include "host/CheckMode.h"
#include "host/QtOptions.h"

#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorandel {
namespace {

// What one call of handleCommandLine left behind: its exit code, where nullopt means no code was
// returned and the program goes on to start, the text written to each stream, and the service
// callbacks it reached.
struct Outcome {
    std::optional<int> exitCode;
    std::string out;
    std::string err;
    std::vector<std::string> calls; // what was asked of the system, in order
};

// locationError: the data location cannot be used, with this message; autostartError: the autostart
// entry cannot be written or removed.
Outcome handle(std::vector<std::string> args, const std::string& locationError = "",
               const std::string& autostartError = "") {
    // Prepends the program name so that argv[0] holds what the real program gets, and the test's
    // own arguments begin at index 1.
    args.insert(args.begin(), "quorandel");
    // The argv pointers point into the strings of the by-value parameter args, which lives until
    // handle returns, so they stay valid through the whole call.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    // Three callbacks: set the data location, run the check, and write or remove the autostart
    // entry. Each one records its name first, so a test can see which were reached and in what
    // order, even when it then throws.
    const CommandLineServices services{[&] {
                                           outcome.calls.push_back("location");
                                           // A non-empty locationError makes the location step
                                           // throw, standing for a data location that cannot be
                                           // used; CheckRunsOnTheDataLocationWithTheFileGiven
                                           // expects that message on err after "quorandel: ".
                                           if (!locationError.empty())
                                               throw std::runtime_error(locationError);
                                       },
                                       [&](const std::optional<std::string>& file, std::ostream& checkOut) {
                                           // value_or makes a --check without a file show up as
                                           // "check (none)", which keeps it apart from a file that
                                           // is really named "(none)".
                                           outcome.calls.push_back("check " + file.value_or("(none)"));
                                           // Writes to the stream it is handed and returns 1, so
                                           // "checked\n" in out and exit code 1 show that
                                           // handleCommandLine passes its own out stream and the
                                           // check's result through.
                                           checkOut << "checked\n";
                                           return 1;
                                       },
                                       [&](bool enable) {
                                           outcome.calls.push_back(enable ? "autostart on" : "autostart off");
                                           if (!autostartError.empty())
                                               throw std::runtime_error(autostartError);
                                           // Each message should reach out with a newline, as
                                           // "entry written\n".
                                           return std::string(enable ? "entry written" : "entry removed");
                                       }};
    // argc counts the prepended name, so {"--check", "a"} gives 3.
    outcome.exitCode = handleCommandLine(static_cast<int>(argv.size()), argv.data(), out, err, services);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

// Each case gives the arguments, the expected exit code, and text that must appear in out and in
// err.
TEST(CommandLine, OptionsAndTheirExitCodes) {
    struct Case {
        std::vector<std::string> args;
        std::optional<int> exitCode; // none: the program starts as usual
        std::string outHas;
        std::string errHas;
    };
    // Unknown options, stray arguments and missing values end with 2. Help and version end with 0.
    // Qt options, with one dash or two, start the program.
    const std::vector<Case> cases{
        {{}, std::nullopt, "", ""},
        {{"--headless"}, std::nullopt, "", ""},
        {{"-platform", "offscreen"}, std::nullopt, "", ""},
        {{"--help"}, 0, "quorandel --check [FILE]", ""},
        {{"-h"}, 0, "Usage: quorandel", ""},
        {{"--version"}, 0, "quorandel ", ""},
        {{"--bogus"}, 2, "", "quorandel: unknown option '--bogus'\nTry 'quorandel --help'"},
        {{"-x"}, 2, "", "unknown option '-x'"},
        {{"stray"}, 2, "", "unexpected argument 'stray'"},
        {{"--check", "a", "b"}, 2, "", "unexpected argument 'b'"},
        {{"-platform"}, 2, "", "option '-platform' needs a value"},
        {{"--platform"}, 2, "", "option '--platform' needs a value"},
        // Qt's own options, with one dash or two, are left to Qt.
        {{"--platform", "offscreen"}, std::nullopt, "", ""},
        {{"--headless", "--platform", "offscreen", "--reverse"}, std::nullopt, "", ""},
        {{"-style", "fusion", "--stylesheet=a.qss", "-qwindowtitle", "Q", "--qwindowgeometry", "9x9"},
         std::nullopt,
         "",
         ""},
        {{"-display", ":1", "--sync", "-qmljsdebugger=port:1", "--widgetcount"}, std::nullopt, "", ""},
        {{"--plat", "offscreen"}, 2, "", "unknown option '--plat'"},
        {{"---platform", "offscreen"}, 2, "", "unknown option '---platform'"},
        {{"--check", "--autostart"}, 2, "", "cannot be combined"},
    };
    for (const Case& c : cases) {
        const Outcome got = handle(c.args);
        // The label names only the first argument; for the empty case it says "(none)".
        const std::string label = c.args.empty() ? "(none)" : c.args.front();
        EXPECT_EQ(got.exitCode, c.exitCode) << label;
        // find of an empty string returns 0, so an empty outHas or errHas accepts any output.
        EXPECT_NE(got.out.find(c.outHas), std::string::npos) << label << ": " << got.out;
        EXPECT_NE(got.err.find(c.errHas), std::string::npos) << label << ": " << got.err;
        // err is instead required to be empty, so a case that expects no error also shows that
        // none was written.
        if (c.errHas.empty()) {
            EXPECT_EQ(got.err, "") << label;
        }
        // None of these cases reaches a service, not even "--check --autostart", which is refused
        // before the data location is set.
        EXPECT_TRUE(got.calls.empty()) << label;
    }
}

// --check sets the data location before it checks anything, and checks nothing where it cannot be used.
TEST(CommandLine, CheckRunsOnTheDataLocationWithTheFileGiven) {
    struct Case {
        std::vector<std::string> args;
        std::string locationError;
        std::optional<int> exitCode;
        std::vector<std::string> calls;
        std::string out;
        std::string err;
    };
    // After "--", "-a" is taken as the file name. "--check --help" prints the help and calls
    // nothing, and a failed location stops before the check is made.
    const std::vector<Case> cases{
        {{"--check"}, "", 1, {"location", "check (none)"}, "checked\n", ""},
        {{"--check", "a b.txt"}, "", 1, {"location", "check a b.txt"}, "checked\n", ""},
        {{"--check=a"}, "", 1, {"location", "check a"}, "checked\n", ""},
        {{"--headless", "--check", "--", "-a"}, "", 1, {"location", "check -a"}, "checked\n", ""},
        {{"--check"},
         "no place to keep the settings",
         1,
         {"location"},
         "",
         "quorandel: no place to keep the settings\n"},
        {{"--check", "--help"}, "", 0, {}, "Usage: quorandel", ""},
    };
    for (const Case& c : cases) {
        const Outcome got = handle(c.args, c.locationError);
        // Several cases end with the same argument, so the location error is added to tell them
        // apart.
        const std::string label = c.args.back() + " " + c.locationError;
        EXPECT_EQ(got.exitCode, c.exitCode) << label;
        EXPECT_EQ(got.calls, c.calls) << label;
        // Only the start of out is compared, because the help text goes on past "Usage:
        // quorandel".
        EXPECT_EQ(got.out.substr(0, c.out.size()), c.out) << label;
        EXPECT_EQ(got.err, c.err) << label;
    }
}

// --autostart and --no-autostart write or remove the entry, say so and end; a failure ends with 1.
TEST(CommandLine, AutostartWritesOrRemovesTheEntry) {
    struct Case {
        std::vector<std::string> args;
        std::string autostartError;
        int exitCode;
        std::vector<std::string> calls;
        std::string out;
        std::string err;
    };
    // A failing write puts the thrown message on err after "quorandel: ", leaves out empty and
    // ends with 1.
    const std::vector<Case> cases{
        {{"--autostart"}, "", 0, {"autostart on"}, "entry written\n", ""},
        {{"--no-autostart"}, "", 0, {"autostart off"}, "entry removed\n", ""},
        {{"--autostart"},
         "Unable to write to /x",
         1,
         {"autostart on"},
         "",
         "quorandel: Unable to write to /x\n"},
    };
    for (const Case& c : cases) {
        const Outcome got = handle(c.args, "", c.autostartError);
        EXPECT_EQ(got.exitCode, c.exitCode) << c.args.front();
        EXPECT_EQ(got.calls, c.calls) << c.args.front();
        EXPECT_EQ(got.out, c.out) << c.args.front();
        EXPECT_EQ(got.err, c.err) << c.args.front();
    }
}

// Naming a platform or a display asks for the windows, also without DISPLAY.
TEST(CommandLine, APlatformOrDisplayOptionAsksForWindows) {
    // A lone "--platform" without a value names nothing. Neither does anything after "--", and
    // "--style" is a Qt option but names no platform.
    const std::vector<std::pair<std::vector<std::string>, bool>> cases{
        {{}, false},
        {{"--headless"}, false},
        {{"--platform", "offscreen"}, true},
        {{"-platform", "xcb"}, true},
        {{"--display", ":3"}, true},
        {{"--style", "fusion"}, false},
        {{"--platform"}, false},
        {{"--", "--platform", "offscreen"}, false},
    };
    // args is copied out of each pair, so inserting the program name leaves the table unchanged.
    for (auto [args, named] : cases) {
        args.insert(args.begin(), "quorandel");
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        EXPECT_EQ(namesQtPlatform(static_cast<int>(argv.size()), argv.data()), named) << args.size();
    }
}

TEST(CheckMode, ArgumentsAreShownOnOneLineEachEscapedWhereNotPrintable) {
    // Control bytes become \n, \t, \r or upper-case \xHH, and a backslash is doubled. Valid UTF-8
    // is kept as it is. Bytes that form no valid UTF-8, such as a lone byte, a cut sequence, an
    // overlong form or a surrogate, are escaped one by one.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain /a b.txt", "plain /a b.txt"},
        {"", ""},
        {"line\nbreak\ttab\rcr", "line\\nbreak\\ttab\\rcr"},
        {"back\\slash", "back\\\\slash"},
        {std::string("nul\0bell\a del\x7f", 14), "nul\\x00bell\\x07 del\\x7F"},
        {"Fotos \xC3\xA4\xE2\x82\xAC \xF0\x9F\x93\xB7", "Fotos \xC3\xA4\xE2\x82\xAC \xF0\x9F\x93\xB7"},
        {"latin1 \xE4 cut \xE2\x82", "latin1 \\xE4 cut \\xE2\\x82"},
        {"overlong \xC0\xAF surrogate \xED\xA0\x80", "overlong \\xC0\\xAF surrogate \\xED\\xA0\\x80"},
    };
    for (const auto& [argument, shown] : cases)
        EXPECT_EQ(escapeArgument(argument), shown);
}

TEST(CheckMode, TheSampleNameMatchesTheMask) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"*.*", "example.txt"},         {"", "example.txt"},
        {"*.jp*g", "example.jpg"},      {"scan-??.pdf", "scan-xx.pdf"},
        {"[a-c]*.txt", "aexample.txt"}, {"[!x]*.log", "_example.log"},
        {"report.csv", "report.csv"},
    };
    for (const auto& [mask, sample] : cases)
        EXPECT_EQ(sampleFileName(mask), sample) << mask;
}

} // namespace
} // namespace quorandel
