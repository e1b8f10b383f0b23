// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/ProgramRun.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace quorandel::testing {
namespace {

// Creates any missing parent folders first, and writes in binary mode so the text goes out byte
// for byte with no newline translation.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A desktop of the test's own: one file type whose default application, with an extra action, is the probe.
void installDesktopData(ProgramRun& run) {
    // Every folder lies under the run's own temporary directory, so the desktop data stays private
    // to this run.
    const auto data = run.dir().path() / "xdg-data";
    const auto config = run.dir().path() / "xdg-config";
    writeFile(data / "mime/packages/quorandel-e2e.xml", R"(<?xml version="1.0"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-quorandel-scan"><comment>scan</comment><glob pattern="*.qscan"/></mime-type>
</mime-info>
)");
    // The probe path is quoted so that a path containing spaces stays one word in the Exec lines.
    const std::string probe = "\"" + ProgramRun::probe() + "\"";
    // The main Exec passes "view" and the Archive action passes "archive", so the probe's first
    // argument shows which of the two was launched.
    writeFile(data / "applications/probe-scan.desktop",
              "[Desktop Entry]\nType=Application\nName=Scan Viewer\nExec=" + probe +
                  " view %f\nMimeType=application/x-quorandel-scan;\nActions=archive;\n\n"
                  "[Desktop Action archive]\nName=Archive\nExec=" +
                  probe + " archive %f\n");
    // Makes probe-scan.desktop the default application for the scan type, which lets the lookup by
    // application name find it.
    writeFile(config / "mimeapps.list",
              "[Default Applications]\napplication/x-quorandel-scan=probe-scan.desktop\n");
    const std::string quiet = " >/dev/null 2>&1";
    // Builds the MIME cache from the XML so the *.qscan glob takes effect. In this void helper, a
    // failed ASSERT returns early and leaves the environment unset.
    ASSERT_EQ(std::system(("update-mime-database '" + (data / "mime").string() + "'" + quiet).c_str()), 0);
    ASSERT_EQ(
        std::system(("update-desktop-database '" + (data / "applications").string() + "'" + quiet).c_str()),
        0);
    run.environment["XDG_DATA_HOME"] = data.string();
    run.environment["XDG_CONFIG_HOME"] = config.string();
    // Both system search paths point at a folder this helper writes nothing into, so only the
    // entries written above are found.
    run.environment["XDG_DATA_DIRS"] = (run.dir().path() / "xdg-system").string();
    run.environment["XDG_CONFIG_DIRS"] = (run.dir().path() / "xdg-system").string();
}

TEST(VerbCommandTest, AVerbRunsOncePerFileWithTheApplicationItNames) {
    ProgramRun run;
    // Runs before start because it fills run.environment, the environment the program is started
    // with.
    installDesktopData(run);
    const std::string in = run.folder("in");
    run.writeSettings("[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=0\nEXECUTE_QUEUE_DELAY=500\n");
    // A batch watcher: a verb still runs per file.
    run.writeDefinition("scans", in, "*.qscan", 0, 1, "Explorer: (Scan Viewer: Archive)");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput("watcher(s) running"));
    std::ofstream(in + "/a.qscan") << "x";
    // The space in this name checks that the path reaches the probe as one argument.
    std::ofstream(in + "/b b.qscan") << "x";
    ASSERT_TRUE(run.waitForRuns(2));
    EXPECT_EQ(run.stop(pid), 0);
    std::vector<std::vector<std::string>> args;
    // Drops args[0], the probe's own path. The sort makes the check independent of which file ran
    // first.
    for (const auto& r : run.runs())
        args.emplace_back(r.args.begin() + 1, r.args.end());
    std::sort(args.begin(), args.end());
    EXPECT_EQ(args, (std::vector<std::vector<std::string>>{{"archive", in + "/a.qscan"},
                                                           {"archive", in + "/b b.qscan"}}));
    EXPECT_NE(run.errorOutput().find("Multiple Execute - Scan Viewer: Archive"), std::string::npos);
}

// The desktop's launcher refuses (the application's working folder is gone): the log says why, in its words.
TEST(VerbCommandTest, ADocumentTheDesktopCannotOpenIsReportedWithTheLaunchersReason) {
    ProgramRun run;
    installDesktopData(run);
    const std::string gone = run.dir().str() + "/gone";
    const auto entry = run.dir().path() / "xdg-data/applications/probe-scan.desktop";
    std::string text;
    {
        std::ifstream read(entry);
        text.assign(std::istreambuf_iterator<char>(read), {});
    }
    const std::string type = "Type=Application\n";
    // Adds a Path= line right after Type=Application, giving the application a working folder that
    // does not exist.
    text.insert(text.find(type) + type.size(), "Path=" + gone + "\n");
    std::ofstream(entry, std::ios::binary) << text;
    const std::string in = run.folder("in");
    run.writeSettings("[EXECUTE_SETTINGS]\nNOLOCK_WAIT_MS=0\nEXECUTE_QUEUE_DELAY=200\n");
    run.writeDefinition("scans", in, "*.qscan", 0, 0, "%s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput("watcher(s) running"));
    std::ofstream(in + "/a.qscan") << "x";
    ASSERT_TRUE(run.waitForOutput("scans: cannot start - "));
    EXPECT_EQ(run.stop(pid), 0);
    // The missing folder's path appears in the log, so the launcher's own reason was passed
    // through.
    EXPECT_NE(run.errorOutput().find(gone), std::string::npos) << run.errorOutput();
    // The launch failed, so the probe must never have recorded a run.
    EXPECT_TRUE(run.runs().empty());
}

} // namespace
} // namespace quorandel::testing
