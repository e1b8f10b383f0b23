#include "tests/e2e/ProgramRun.h"
#include "tests/support/WaitFor.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <thread>

namespace quorandel::testing {
namespace {

const std::string STARTED = "watcher(s) running";
const std::string SETTINGS = "[EXECUTE_SETTINGS]\nCATCH_UP=1\nNOLOCK_WAIT_MS=0\nEXECUTE_QUEUE_DELAY=200\n";

void write(const std::string& path) {
    std::ofstream(path, std::ios::binary) << "x";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// How often each file ran.
std::map<std::string, int> runsPerFile(const std::vector<ProbeRun>& runs) {
    std::map<std::string, int> counted;
    for (const auto& run : runs)
        for (std::size_t i = 1; i < run.args.size(); ++i)
            ++counted[run.args[i]];
    return counted;
}

class CatchUpTest : public ::testing::Test {
protected:
    CatchUpTest() {
        run.writeSettings(SETTINGS);
        run.writeDefinition("in-1", in, "*", 0, 0, run.probe() + " %s");
    }
    std::string stateFile() const { return run.dataDir() + "/in-1.qd.ini.catchup"; }

    ProgramRun run;
    std::string in = run.folder("in");
};

TEST_F(CatchUpTest, FilesAddedWhileStoppedRunOnceAtTheNextStart) {
    write(in + "/there before");
    pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED, 0));
    ASSERT_EQ(run.stop(pid), 0);
    ASSERT_TRUE(std::filesystem::exists(stateFile()));

    write(in + "/a");
    write(in + "/b\nwith a line break");
    pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED, 1));
    ASSERT_TRUE(run.waitForRuns(2));
    ASSERT_EQ(run.stop(pid), 0);
    EXPECT_NE(
        run.errorOutput(1).find("in-1: catching up on files that arrived while the program was stopped"),
        std::string::npos)
        << run.errorOutput(1);

    // The catch-up of a third start finds nothing new.
    pid = run.start();
    ASSERT_TRUE(
        run.waitForOutput("in-1: catching up on files that arrived while the program was stopped", 2));
    // Its first hand-over finds nothing to run, and says nothing.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ASSERT_EQ(run.stop(pid), 0);
    EXPECT_EQ(runsPerFile(run.runs()),
              (std::map<std::string, int>{{in + "/a", 1}, {in + "/b\nwith a line break", 1}}));
}

TEST_F(CatchUpTest, AfterSigkillNoFileIsLostAndNoneRunsTwice) {
    pid_t pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED, 0));
    write(in + "/ran before the kill");
    ASSERT_TRUE(run.waitForRuns(1));
    // Saved after its dispatch.
    ASSERT_TRUE(waitFor(
        [&] { return readFile(stateFile()).find("/ran%20before%20the%20kill") != std::string::npos; }));
    run.stop(pid, SIGKILL);

    write(in + "/c");
    write(in + "/d");
    pid = run.start();
    ASSERT_TRUE(run.waitForOutput(STARTED, 1));
    ASSERT_TRUE(run.waitForRuns(3));
    ASSERT_EQ(run.stop(pid), 0);
    EXPECT_EQ(runsPerFile(run.runs()),
              (std::map<std::string, int>{{in + "/ran before the kill", 1}, {in + "/c", 1}, {in + "/d", 1}}));
}

} // namespace
} // namespace quorandel::testing
