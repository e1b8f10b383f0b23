// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/GioFileTypes.h"

#include "pipeline/CommandLauncher.h"
#include "pipeline/FormatCommand.h"
#include "platform/linux/GioShell.h"
#include "platform/linux/StartupNotifier.h"
#include "shell/FileTypesLookup.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/LaunchCorpus.h"
#include "tests/support/ProbeLog.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <thread>
#include <unistd.h>

namespace quorandel {
namespace {

using Words = std::vector<std::string>;

} // namespace

void PrintTo(const VerbCommand& verb, std::ostream* out) {
    *out << verb.verb << " = " << verb.command;
}

namespace {

void writeFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Writes the signals the application blocks and ignores into the file it opens (grep reads its own:
// the shell blocks every signal while it forks).
const std::string kSignalsExec = "/bin/sh -c 'exec grep -E \"^Sig(Blk|Ign)\" /proc/self/status > \"$0\"'";

// Replaces the file it opens with the application's environment, at once.
const std::string kEnvironmentExec = "/bin/sh -c 'env > \"$0.part\" && mv \"$0.part\" \"$0\"'";

// GLib reads the XDG folders once, so they are in place before any test runs. Besides the shared
// desktop, qtest applications: one that runs in a terminal, one whose working folder is gone, one that
// tells its signals, two that tell their environment (one asks for startup notification) and one that
// asks for it and cannot start; and a terminal of our own first on PATH (the first name GIO looks for), which
// runs its command line through the probe.
struct XdgFixture {
    testing::TempDir root;
    XdgFixture() {
        const std::string probe = std::string("\"") + QUORANDEL_PROBE + "\"";
        testing::installDesktopFixture(root.str(), probe);
        const std::string apps = root.str() + "/data/applications/";
        writeFile(apps + "probe-terminal.desktop",
                  "[Desktop Entry]\nType=Application\nName=Probe Terminal\nExec=" + probe +
                      " term %f\nTerminal=true\nMimeType=application/x-quorandel-test;\n");
        writeFile(apps + "probe-nowhere.desktop",
                  "[Desktop Entry]\nType=Application\nName=Probe Nowhere\nExec=" + probe +
                      " nowhere %f\nPath=" + root.str() + "/gone\nMimeType=application/x-quorandel-test;\n");
        writeFile(apps + "probe-signals.desktop",
                  "[Desktop Entry]\nType=Application\nName=Probe Signals\nExec=" + kSignalsExec +
                      " %f\nMimeType=application/x-quorandel-test;\n");
        writeFile(apps + "probe-env.desktop",
                  "[Desktop Entry]\nType=Application\nName=Probe Env\nExec=" + kEnvironmentExec +
                      " %f\nMimeType=application/x-quorandel-test;\n");
        writeFile(apps + "probe-notify.desktop",
                  "[Desktop Entry]\nType=Application\nName=Probe Notify\nIcon=probe-icon\nExec=" +
                      kEnvironmentExec + " %f\nStartupNotify=true\nMimeType=application/x-quorandel-test;\n");
        writeFile(apps + "probe-notify-nowhere.desktop",
                  "[Desktop Entry]\nType=Application\nName=Probe Notify Nowhere\nExec=" + probe +
                      " nowhere %f\nPath=" + root.str() +
                      "/gone\nStartupNotify=true\nMimeType=application/x-quorandel-test;\n");
        [[maybe_unused]] const int updated =
            std::system(("update-desktop-database '" + apps + "' >/dev/null 2>&1").c_str());
        const std::string terminal = root.str() + "/bin/gnome-terminal";
        writeFile(terminal, "#!/bin/sh\nexec " + probe + " terminal \"$@\"\n");
        std::filesystem::permissions(terminal, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        setenv("PATH", (root.str() + "/bin:" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
    }
};
const XdgFixture fixture;

class GioFileTypesTest : public ::testing::Test {
protected:
    platform_linux::GioFileTypes types;
    FileTypesLookup lookup{types};
    testing::TempDir dir;
    testing::LaunchProbeOutput out{dir.str() + "/probe.log"};
    platform_linux::GioShell shell;

    Words awaitArgs() {
        EXPECT_TRUE(testing::waitFor([&] { return !testing::readProbeLog(out.file()).empty(); }));
        const auto runs = testing::readProbeLog(out.file());
        std::remove(out.file().c_str());
        return runs.empty() ? Words{} : Words(runs.front().args.begin() + 1, runs.front().args.end());
    }
};

TEST_F(GioFileTypesTest, ExtensionsAndClassesComeFromTheMimeDatabase) {
    EXPECT_EQ(lookup.listTypes(), (Words{"qdoc", "qnote", "qtest"}));
    EXPECT_EQ(types.classOf(".qtest"), "application/x-quorandel-test");
    EXPECT_EQ(types.classOf(".QTest"), "application/x-quorandel-test");
    EXPECT_EQ(types.classOf(".unknown"), std::nullopt);
    EXPECT_EQ(types.classOf("*"), "");
}

TEST_F(GioFileTypesTest, VerbsAreTheApplicationsAndActionsWithPercentOne) {
    const std::string probe = std::string("\"") + QUORANDEL_PROBE + "\"";
    EXPECT_EQ(lookup.verbCommands(".qtest"),
              (std::vector<VerbCommand>{{"open", probe + " viewer %1"},
                                        {"Probe Env", kEnvironmentExec + " %1"},
                                        {"Probe Notify Nowhere", probe + " nowhere %1"},
                                        {"Probe Notify", kEnvironmentExec + " %1"},
                                        {"Probe Nowhere", probe + " nowhere %1"},
                                        {"Probe Other", probe + " other %1"},
                                        {"Save & Share", probe + " share %1"},
                                        {"Probe Signals", kSignalsExec + " %1"},
                                        {"Probe Terminal", probe + " term %1"},
                                        {"Probe Viewer: Edit", probe + " edit --file=%1"}}));
    for (const std::string type : {"*", ".qnote", ".qdoc", ".unknown"})
        EXPECT_TRUE(lookup.verbCommands(type).empty()) << type;
}

TEST_F(GioFileTypesTest, EachVerbReachesItsApplicationAndAction) {
    const auto file = dir.write("it's a \"test\" $(x).qtest", "content");
    const struct {
        std::string verb;
        Words args;
    } cases[] = {
        {"open", {"viewer", file}},
        // GIO hands a local file to %u as its path.
        {"probe other", {"other", file}},
        {"Probe Viewer: Edit", {"edit", "--file=" + file}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(executeVerb(shell, 0, c.verb, file)) << c.verb;
        EXPECT_EQ(awaitArgs(), c.args) << c.verb;
    }
    EXPECT_EQ(executeVerb(shell, 0, "no such verb", file).error(), std::errc::permission_denied);
    EXPECT_EQ(executeVerb(shell, 0, "open", dir.str() + "/missing.qtest").error(),
              std::errc::no_such_file_or_directory);
}

TEST_F(GioFileTypesTest, ExecuteCommandOpensDocumentsAndUrls) {
    const auto file = dir.write("two words.qtest", "content");
    EXPECT_TRUE(executeCommand(shell, 0, commandWords("%s", file)));
    EXPECT_EQ(awaitArgs(), (Words{"viewer", file}));
    // A document ignores the words after it.
    EXPECT_TRUE(executeCommand(shell, 0, commandWords("%s --ignored", file)));
    EXPECT_EQ(awaitArgs(), (Words{"viewer", file}));

    EXPECT_TRUE(executeCommand(shell, 0, commandWords("'qdtest://host/a b?c=d&e'", file)));
    EXPECT_EQ(awaitArgs(), (Words{"url", "qdtest://host/a b?c=d&e"}));

    // A document of a type without any application cannot be run either.
    const auto note = dir.write("a.qnote", "note");
    EXPECT_EQ(executeVerb(shell, 0, "open", note).error(), std::errc::permission_denied);
    EXPECT_EQ(executeCommand(shell, 0, commandWords("%s", note)).error(), std::errc::permission_denied);
}

TEST_F(GioFileTypesTest, EveryNameReachesTheApplicationAsOneArgument) {
    const std::string probe = QUORANDEL_PROBE;
    for (const auto& name : testing::hostileFileNames()) {
        const auto file = dir.write(name.substr(0, 240) + ".qtest", "content");
        const struct {
            std::string verb;
            Words args;
        } cases[] = {
            {"open", {"viewer", file}},
            {"Probe Viewer: Edit", {"edit", "--file=" + file}},
            // Through the terminal GIO found on PATH, whose own arguments come first.
            {"Probe Terminal", {"terminal", "--", probe, "term", file}},
        };
        for (const auto& c : cases) {
            EXPECT_TRUE(executeVerb(shell, 0, c.verb, file)) << c.verb << " " << name;
            EXPECT_EQ(awaitArgs(), c.args) << c.verb << " " << name;
        }
        std::filesystem::remove(file);
    }
}

TEST_F(GioFileTypesTest, AFailedLaunchSaysWhatGioSaid) {
    const auto file = dir.write("a.qtest", "content");
    const auto failed = executeVerb(shell, 0, "Probe Nowhere", file);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), std::errc::no_such_file_or_directory);
    EXPECT_NE(failed.error().message().find(fixture.root.str() + "/gone"), std::string::npos)
        << failed.error().message();
    // The text the log shows for a command that cannot start.
    EXPECT_NE(systemErrorText(failed.error()).find(fixture.root.str() + "/gone"), std::string::npos);
    EXPECT_TRUE(testing::readProbeLog(out.file()).empty());
}

// The program blocks its stop signals (a signalfd takes them) and ignores SIGPIPE; an application it
// opens must neither inherit that nor share its process group.
TEST_F(GioFileTypesTest, AnApplicationStartsWithDefaultSignalsInItsOwnGroup) {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stops, &before), 0);
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    const auto file = dir.write("signals.qtest", "");
    EXPECT_TRUE(executeVerb(shell, 0, "Probe Signals", file));
    EXPECT_TRUE(executeVerb(shell, 0, "open", file));
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    std::signal(SIGPIPE, oldPipe);
    std::string text;
    EXPECT_TRUE(testing::waitFor([&] {
        std::ifstream in(file);
        text.assign(std::istreambuf_iterator<char>(in), {});
        return text.find("SigIgn") != std::string::npos;
    }));
    EXPECT_EQ(text, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
    ASSERT_TRUE(testing::waitFor([&] { return !testing::readProbeLog(out.file()).empty(); }));
    const auto run = testing::readProbeLog(out.file()).front();
    EXPECT_EQ(run.pgid, run.pid);
}

TEST_F(GioFileTypesTest, ADryRunFindsTheApplicationAndStartsNothing) {
    std::vector<Words> recorded;
    shell.recordInsteadOfStarting([&](const Words& argv) { recorded.push_back(argv); });
    const auto file = dir.write("a.qtest", "content");
    EXPECT_TRUE(executeVerb(shell, 0, "Probe Viewer: Edit", file));
    EXPECT_TRUE(executeCommand(shell, 0, commandWords("%s", file)));
    EXPECT_TRUE(executeCommand(shell, 0, commandWords("qdtest://host/x", file)));
    EXPECT_EQ(executeVerb(shell, 0, "no such verb", file).error(), std::errc::permission_denied);
    EXPECT_TRUE(recorded.empty());
    // Anything started would have written by now, long after a real start above was seen in other tests.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(testing::readProbeLog(out.file()).empty());
}

// Stands for the host's X11 notifier: records what the desktop would be told.
struct RecordingStartupNotifier final : platform_linux::StartupNotifier {
    std::vector<platform_linux::StartupAnnouncement> announced;
    std::vector<std::string> cancelled;

    RecordingStartupNotifier() { platform_linux::setStartupNotifier(this); }
    ~RecordingStartupNotifier() override { platform_linux::setStartupNotifier(nullptr); }
    std::uint32_t userTime() override { return 4242; }
    void announce(const platform_linux::StartupAnnouncement& launch) override { announced.push_back(launch); }
    void cancel(const std::string& id) override { cancelled.push_back(id); }
};

// Launches the verb on an empty file and returns the startup id the application found in its
// environment; nullopt when it had none.
std::optional<std::string> startupIdSeen(platform::Shell& shell, const std::string& verb,
                                         const std::string& file) {
    std::ofstream(file, std::ios::trunc).close();
    EXPECT_TRUE(executeVerb(shell, 0, verb, file)) << verb;
    std::string text;
    EXPECT_TRUE(testing::waitFor([&] {
        std::ifstream in(file);
        text.assign(std::istreambuf_iterator<char>(in), {});
        return !text.empty();
    }));
    const std::string key = "\nDESKTOP_STARTUP_ID=";
    const auto at = ("\n" + text).find(key);
    if (at == std::string::npos)
        return std::nullopt;
    return text.substr(at + key.size() - 1, text.find('\n', at + key.size() - 1) - (at + key.size() - 1));
}

TEST_F(GioFileTypesTest, AnApplicationThatAsksForStartupNotificationGetsAnAnnouncedId) {
    unsetenv("DESKTOP_STARTUP_ID");
    const auto file = dir.write("a b.qtest", "");
    RecordingStartupNotifier notifier;
    std::vector<std::string> ids;
    for (int run = 0; run < 2; ++run) {
        const auto seen = startupIdSeen(shell, "Probe Notify", file);
        ASSERT_TRUE(seen);
        ASSERT_EQ(notifier.announced.size(), ids.size() + 1);
        const auto& launch = notifier.announced.back();
        EXPECT_EQ(*seen, launch.id);
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        const std::string form =
            "test_platform-" + std::to_string(getpid()) + "-" + host + "-probe-notify-[0-9]+_TIME4242";
        EXPECT_TRUE(std::regex_match(launch.id, std::regex(form))) << launch.id;
        EXPECT_EQ(launch.name, "Probe Notify");
        EXPECT_EQ(launch.binary, "sh");
        EXPECT_EQ(launch.icon, "probe-icon");
        EXPECT_EQ(launch.applicationId, fixture.root.str() + "/data/applications/probe-notify.desktop");
        ids.push_back(launch.id);
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_TRUE(notifier.cancelled.empty());

    // An entry that does not ask gets no id, and nothing is announced.
    EXPECT_EQ(startupIdSeen(shell, "Probe Env", file), std::nullopt);
    EXPECT_EQ(notifier.announced.size(), 2u);

    // A launch that fails after its announcement takes it back.
    EXPECT_FALSE(executeVerb(shell, 0, "Probe Notify Nowhere", file));
    ASSERT_EQ(notifier.announced.size(), 3u);
    EXPECT_EQ(notifier.cancelled, std::vector<std::string>{notifier.announced.back().id});
}

// Wayland and headless: the host installs no notifier, and the application gets no id.
TEST_F(GioFileTypesTest, WithoutANotifierNoApplicationGetsAStartupId) {
    unsetenv("DESKTOP_STARTUP_ID");
    const auto file = dir.write("a.qtest", "");
    EXPECT_EQ(startupIdSeen(shell, "Probe Notify", file), std::nullopt);
}

} // namespace
} // namespace quorandel
