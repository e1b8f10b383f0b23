// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/ProgramRun.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorandel::testing {
namespace {

// One scenario of the check run: setUp prepares the install folder before the start, file adds
// arguments after --check, and the run must end with exitCode and print each entry of lines.
struct Case {
    std::string name;
    // Runs after the folder "in" exists and before the start. It can write definitions and
    // settings, or odd files such as pipes and dangling links, that writeDefinition cannot
    // produce.
    std::function<void(ProgramRun&)> setUp;
    // Arguments after --check; "<in>" stands for the watched folder "in".
    std::vector<std::string> file;
    // Compared with what wait returns for the check run; a case can print an error line and still
    // expect 0, as the CATCH_UP case does.
    int exitCode;
    std::vector<std::string> lines; // each appears in the output as a whole line; "<in>" as above
};

// Replaces every placeholder with the run's own paths, which exist only once a ProgramRun is made.
// 4, 7 and 5 are the lengths of "<in>", "<probe>" and "<app>". For example, with a run folder /t,
// "<in>/a b.txt" becomes "/t/in/a b.txt".
std::string expand(std::string text, const ProgramRun& run) {
    for (auto at = text.find("<in>"); at != std::string::npos; at = text.find("<in>"))
        text.replace(at, 4, run.dir().str() + "/in");
    for (auto at = text.find("<probe>"); at != std::string::npos; at = text.find("<probe>"))
        text.replace(at, 7, ProgramRun::probe());
    for (auto at = text.find("<app>"); at != std::string::npos; at = text.find("<app>"))
        text.replace(at, 5, run.installDir());
    return text;
}

TEST(CheckModeTest, PrintsEachWatcherItsStateAndTheArgumentsItsCommandWouldGet) {
    // Builds a setUp that writes one definition with event 0. Captures by value so the returned
    // lambda outlives this call, and expands folder and command only when setUp runs, because only
    // then is the run's folder known.
    const auto watcher = [](const std::string& caption, const std::string& folder, const std::string& mask,
                            int action, const std::string& command, bool enabled = true) {
        return [=](ProgramRun& run) {
            run.writeDefinition(caption, expand(folder, run), mask, 0, action, expand(command, run), enabled);
        };
    };
    // Each case gets a fresh ProgramRun in the loop below, so nothing one case writes reaches the
    // next.
    const std::vector<Case> cases{
        {"no watchers",
         [](ProgramRun&) {},
         {},
         0,
         {"  NOLOCK_WAIT_MS=2000", "  MAX_RUNNING_COMMANDS=0 (no limit)",
          "0 watcher(s), 0 enabled, 0 would start"}},
        {"a sample name in the folder",
         watcher("photos", "<in>", "*.jp*g", 0, "<probe> --small %fpsmall-%fn"),
         {},
         0,
         {"Watcher: photos", "  would start: yes", "  file: <in>/example.jpg", "  argv[0]: <probe>",
          "  argv[1]: --small", "  argv[2]: <in>/small-example.jpg"}},
        {"a file with blanks, quotes and a line break",
         watcher("photos", "<in>", "*.jp*g", 0, "<probe> %s"),
         {"<in>/it's \"a\"\nb.jpg"},
         0,
         {"  argv[1]: <in>/it's \"a\"\\nb.jpg"}},
        {"one run for all files",
         watcher("batch", "<in>", "*.txt", 1, "<probe> -- %s"),
         {"<in>/a b.txt"},
         0,
         {"  argv[1]: --", "  argv[2]: <in>/a b.txt"}},
        {"a disabled watcher does not count",
         watcher("off", "<in>/missing", "*.txt", 0, "<probe> %s", false),
         {},
         0,
         {"Watcher: off   [disabled]", "  would start: no"}},
        {"a missing folder",
         watcher("gone", "<in>/missing", "*.txt", 0, "<probe> %s"),
         {},
         1,
         {"Watcher: gone   [PATH NOT FOUND]", "1 watcher(s), 1 enabled, 0 would start"}},
        {"a relative folder",
         watcher("rel", "some/where", "*.txt", 0, "<probe> %s"),
         {},
         1,
         {"Watcher: rel   [DRIVE OFFLINE]"}},
        {"a bad mask",
         watcher("mask", "<in>", "a|b", 0, "<probe> %s"),
         {},
         1,
         {"Watcher: mask   [ERROR] Invalid characters in search pattern"}},
        {"a program that is not there",
         watcher("typo", "<in>", "*.txt", 0, "no-such-program-q %s"),
         {},
         0,
         {"  cannot start: No such file or directory"}},
        // The start's own checks and texts.
        {"no command",
         watcher("bare", "<in>", "*.txt", 0, ""),
         {},
         1,
         {"Watcher: bare   [ERROR] Not started: txtCommand missing or empty in <app>/bare.qd.ini",
          "  would start: no"}},
        {"no folder",
         watcher("nowhere", "", "*.txt", 0, "<probe> %s"),
         {},
         1,
         {"Watcher: nowhere   [ERROR] Not started: txtFolder missing or empty in <app>/nowhere.qd.ini"}},
        // Values that would start a watcher that never runs anything, or whose every file would fail.
        {"an event that is none of the list",
         [](ProgramRun& run) { run.writeDefinition("ev", expand("<in>", run), "*.txt", 7, 0, "cmd %s"); },
         {},
         1,
         {"Watcher: ev   [ERROR] cbxEvent must be 0, 1 or 2 (found 7) in <app>/ev.qd.ini",
          "  would start: no", "1 watcher(s), 1 enabled, 0 would start"}},
        {"a run mode that is no number",
         [](ProgramRun& run) {
             // Written by hand because cbxAction=abc is no int and writeDefinition cannot express
             // it. The caption "act" comes from the file name less ".qd.ini".
             std::ofstream(run.installDir() + "/act.qd.ini")
                 << "[FolderInfo]\ntxtFolder=" << expand("<in>", run)
                 << "\n[Action]\ncbxAction=abc\ntxtCommand=cmd %s\n";
         },
         {},
         1,
         {"Watcher: act   [ERROR] cbxAction must be 0 or 1 (found abc) in <app>/act.qd.ini",
          "  would start: no"}},
        {"a command with an unmatched quote",
         watcher("quote", "<in>", "*.txt", 0, "<probe> \"%s"),
         {},
         1,
         {"Watcher: quote   [ERROR] txtCommand cannot be split into words (Unmatched double quote in command "
          "line) in <app>/quote.qd.ini",
          "  would start: no"}},
        {"a missing event and run mode take the first of each",
         [](ProgramRun& run) {
             // Holds neither cbxEvent nor cbxAction nor a mask, so the watcher must start on the
             // defaults alone.
             std::ofstream(run.installDir() + "/plain.qd.ini")
                 << "[FolderInfo]\ntxtFolder=" << expand("<in>", run) << "\n[Action]\ntxtCommand=cmd %s\n";
         },
         {},
         0,
         {"Watcher: plain", "  would start: yes"}},
        // Files that are no definition: said, and never waited for.
        {"a definition file over 1 MiB",
         [](ProgramRun& run) {
             // Two MiB of semicolons, twice the 1 MiB bound, so the size check rejects the file
             // before it is parsed.
             std::ofstream(run.installDir() + "/big.qd.ini") << std::string(2 * 1024 * 1024, ';');
         },
         {},
         1,
         {"Watcher: big   [ERROR] Unable to read <app>/big.qd.ini: larger than 1 MiB", "  would start: no"}},
        {"a pipe as a definition file",
         [](ProgramRun& run) { ASSERT_EQ(::mkfifo((run.installDir() + "/pipe.qd.ini").c_str(), 0600), 0); },
         {},
         1,
         {"Watcher: pipe   [ERROR] Unable to read <app>/pipe.qd.ini: not a regular file"}},
        {"a link to nothing as a definition file",
         [](ProgramRun& run) {
             // The target gone.ini is never created, so the link dangles and opening it fails with
             // ENOENT.
             std::filesystem::create_symlink(run.installDir() + "/gone.ini",
                                             run.installDir() + "/link.qd.ini");
         },
         {},
         1,
         {"Watcher: link   [ERROR] Unable to read <app>/link.qd.ini: No such file or directory"}},
        {"a timer setting that is no number",
         [](ProgramRun& run) { run.writeSettings("[EXECUTE_SETTINGS]\nEXECUTE_QUEUE_DELAY=10 s\n"); },
         {},
         1,
         {"  error: EXECUTE_QUEUE_DELAY in <app>/quorandel.ini: ''10 s'' is not a valid integer value"}},
        {"a negative interval",
         [](ProgramRun& run) { run.writeSettings("[EXECUTE_SETTINGS]\nRETRY_TIME_MS=-5\n"); },
         {},
         1,
         {"  error: RETRY_TIME_MS in <app>/quorandel.ini: -5 is negative; give 0 or more milliseconds"}},
        {"an unlock wait that is no number",
         [](ProgramRun& run) { run.writeSettings("[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=two\n"); },
         {},
         1,
         {"  error: NOLOCK_WAIT_MS in <app>/quorandel.ini: ''two'' is not a valid integer value"}},
        {"the bound",
         [](ProgramRun& run) { run.writeSettings("[EXECUTE_SETTINGS]\nMAX_RUNNING_COMMANDS=3\n"); },
         {},
         0,
         {"  MAX_RUNNING_COMMANDS=3"}},
        {"catch-up that is neither on nor off",
         [](ProgramRun& run) { run.writeSettings("[EXECUTE_SETTINGS]\nCATCH_UP=yes\n"); },
         {},
         0,
         {"  CATCH_UP=0", "  error: CATCH_UP in <app>/quorandel.ini: \"yes\" is neither 0 nor 1; files that "
                          "arrive while the program is stopped are not run"}},
    };
    for (const Case& c : cases) {
        // Names the case in every failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        ProgramRun run;
        // Made before setUp so "<in>" exists; "<in>/missing" is deliberately left absent.
        run.folder("in");
        c.setUp(run);
        // Taken before the start, so the check below can prove that --check neither creates nor
        // deletes the settings file.
        const bool hadSettings = std::filesystem::exists(run.settingsFile());
        run.arguments = {"--check"};
        for (const auto& f : c.file)
            run.arguments.push_back(expand(f, run));
        // start returns the child's pid and wait its exit status.
        EXPECT_EQ(run.wait(run.start()), c.exitCode);
        // The leading newline lets the first output line match the "\n" + line + "\n" search too,
        // so every expected entry must be a whole line, not part of one.
        const std::string out = "\n" + run.standardOutput();
        for (const auto& line : c.lines)
            EXPECT_NE(out.find("\n" + expand(line, run) + "\n"), std::string::npos) << line << "\n" << out;
        // Nothing written, nothing run, no instance.
        EXPECT_EQ(std::filesystem::exists(run.settingsFile()), hadSettings);
        // The sample argv lines are worked out without running anything: the probe never records a
        // run.
        EXPECT_TRUE(run.runs().empty());
        // The whole report goes to standard output; any text on standard error fails the case.
        EXPECT_EQ(run.errorOutput(), "");
    }
}

// A definition this user cannot read shows the start's reason, not the blanks a load of it gives; a
// settings file it cannot read is named, and its defaults apply as at a start.
TEST(CheckModeTest, AnUnreadableFileSaysWhy) {
    namespace fs = std::filesystem;
    // Uses a single run rather than the case table, because the permission changes and the root
    // branch need their own setup.
    ProgramRun run;
    run.writeDefinition("secret", run.folder("in"), "*", 0, 0, "cmd %s");
    const std::string definition = run.installDir() + "/secret.qd.ini";
    // -1 would be an error if it were read, so seeing the default 30000 below proves the file was
    // not read at all.
    run.writeSettings("[EXECUTE_SETTINGS]\nRETRY_TIME_MS=-1\n");
    // Leaves the owner only write permission, so opening the file for reading gets EACCES.
    fs::permissions(definition, fs::perms::owner_write);
    fs::permissions(run.settingsFile(), fs::perms::owner_write);
    // Root ignores file modes, so the check would read both files; the run drops to uid and gid
    // 65534 instead.
    if (::geteuid() == 0) {
        // Root reads anything: the check runs as nobody, in folders open to it.
        for (fs::path p = run.installDir(); p != p.root_path() && p != fs::temp_directory_path();
             p = p.parent_path())
            fs::permissions(p, fs::perms::all);
        // Prefixes the program with setpriv so the check runs as that user with no supplementary
        // groups.
        run.launcher = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    run.arguments = {"--check"};
    EXPECT_EQ(run.wait(run.start()), 1);
    const std::string out = run.standardOutput();
    // The reason must be followed directly by a "  definition: " line rather than by the empty
    // values that loading the file would give.
    EXPECT_NE(out.find("Watcher: secret   [ERROR] Unable to read " + definition +
                       ": Permission denied\n"
                       "  definition: "),
              std::string::npos)
        << out << run.errorOutput();
    EXPECT_NE(out.find("  would start: no\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  note: Unable to read " + run.settingsFile() +
                       ": Permission denied (the defaults apply)\n"),
              std::string::npos)
        << out;
    // The default interval is printed although the file asks for -1.
    EXPECT_NE(out.find("  RETRY_TIME_MS=30000\n"), std::string::npos) << out;
}

// A second start with --check while an instance runs must report on its own and leave the running
// instance alone.
TEST(CheckModeTest, HandsOverToNoRunningInstance) {
    ProgramRun run;
    run.writeDefinition("in", run.folder("in"), "*.txt", 0, 0, run.probe() + " %s");
    const pid_t first = run.start();
    // Waits until the first instance has its watcher up before the check starts.
    ASSERT_TRUE(run.waitForOutput("1 watcher(s) running"));
    run.arguments = {"--check"};
    EXPECT_EQ(run.wait(run.start()), 0);
    // Index 1 is the second process, the check.
    EXPECT_NE(run.standardOutput(1).find("1 watcher(s), 1 enabled, 1 would start"), std::string::npos);
    // Index 0 is the running instance; it must not log that a watcher list was requested, which
    // shows the check did not hand over to it.
    EXPECT_EQ(run.errorOutput(0).find("Watcher list requested"), std::string::npos) << run.errorOutput(0);
    EXPECT_EQ(run.stop(first), 0);
}

} // namespace
} // namespace quorandel::testing
