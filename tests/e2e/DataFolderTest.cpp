// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/ProgramRun.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quorandel::testing {
namespace {

namespace fs = std::filesystem;

const std::string STARTED = "watcher(s) running";

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A copy without its settings file beside it keeps nothing there: not the settings, not the log, and
// the watchers an earlier copy left beside it stay where they are, unused. The log names the folder in
// use.
TEST(DataFolder, ACopyWithoutItsSettingsFileUsesTheUsersConfigFolder) {
    ProgramRun run(false);
    std::ofstream(run.installDir() + "/left-1.qd.ini") << "[FolderInfo]\ntxtFolder=/tmp\n";
    const auto before = entries(run.installDir());
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    EXPECT_TRUE(run.waitForOutput("No watcher yet: each watcher is a file <caption>.qd.ini in " +
                                  run.configHome() + "/quorandel/ "))
        << run.errorOutput();
    EXPECT_EQ(run.stop(pid), 0);
    EXPECT_TRUE(fs::is_regular_file(run.configHome() + "/quorandel/quorandel.ini"));
    EXPECT_EQ(entries(run.installDir()), before);
}

// An empty settings file beside the executable makes a portable copy: everything stays beside it, and
// the user's config folder is left alone.
TEST(DataFolder, ASettingsFileBesideTheExecutableMakesAPortableCopy) {
    ProgramRun run;
    run.writeDefinition("here", run.folder("in"), "*", 0, 0, ProgramRun::probe() + " %s");
    const pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED));
    EXPECT_TRUE(run.waitForOutput("Watcher: here")) << run.errorOutput();
    EXPECT_EQ(run.stop(pid), 0);
    EXPECT_FALSE(fs::exists(run.configHome() + "/quorandel"));
    std::ifstream in(run.settingsFile(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("RETRY_TIME_MS=30000"), std::string::npos) << text;
}

} // namespace
} // namespace quorandel::testing
