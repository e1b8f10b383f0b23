#include "platform/linux/GioFileTypes.h"

#include "pipeline/CommandLauncher.h"
#include "pipeline/FormatCommand.h"
#include "platform/linux/GioShell.h"
#include "shell/FileTypesLookup.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/LaunchCorpus.h"
#include "tests/support/ProbeLog.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace quorandel {
namespace {

using Words = std::vector<std::string>;

// GLib reads the XDG folders once, so they are in place before any test runs.
struct XdgFixture {
    testing::TempDir root;
    XdgFixture() { testing::installDesktopFixture(root.str(), std::string("\"") + QUORANDEL_PROBE + "\""); }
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
                                        {"Probe Other", probe + " other %1"},
                                        {"Save & Share", probe + " share %1"},
                                        {"Probe Viewer: Edit", probe + " edit --file=%1"}}));
    for (const std::string type : {"*", ".qnote", ".qdoc", ".unknown"})
        EXPECT_TRUE(lookup.verbCommands(type).empty()) << type;
}

TEST_F(GioFileTypesTest, EachVerbReachesItsApplicationAndAction) {
    const auto file = dir.write("it's a \"test\" $(x).qtest", "content");
    const std::string uri = "file://" + dir.str() + "/it's%20a%20%22test%22%20$(x).qtest";
    const struct {
        std::string verb;
        Words args;
    } cases[] = {
        {"open", {"viewer", file}},
        {"probe other", {"other", uri}},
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

} // namespace
} // namespace quorandel
