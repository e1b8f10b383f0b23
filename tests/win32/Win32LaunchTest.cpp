// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/CommandLauncher.h"
#include "pipeline/FormatCommand.h"
#include "platform/PathRules.h"
#include "platform/ProcessObserver.h"
#include "platform/win32/SystemMessage.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Shell.h"
#include "tests/support/LaunchCorpus.h"
#include "tests/support/ProbeLog.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitFor.h"
#include "tests/win32/Win32Programs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <windows.h>

namespace quorandel {
namespace {

using Words = std::vector<std::string>;
namespace fs = std::filesystem;

// The hostile names a Windows file can have: no separator, no quote, no control character, none of
// : * ? < > |.
Words windowsHostileNames() {
    Words names;
    for (const auto& name : testing::hostileFileNames())
        if (name.find_first_of("\\/:*?\"<>|\n\t") == std::string::npos &&
            platform_win32::wide(name).find(L'\uFFFD') == std::wstring::npos)
            names.push_back(name);
    names.insert(names.end(),
                 {"100% sure %PATH% !x!.txt", "a & b ^ c.txt", "\xd0\x96\xd1\x83\xd0\xba.txt",
                  "\xe6\x97\xa5\xe6\x9c\xac.txt", "\xf0\x9f\x98\x80 smile.txt", "trail.", "(x) [y] {z}"});
    return names;
}

class Win32LaunchTest : public ::testing::Test {
protected:
    testing::TempDir dir;
    testing::LaunchProbeOutput out{dir.at("probe.log")};
    platform_win32::Win32Shell shell;

    std::vector<Words> awaitRuns(std::size_t count) {
        EXPECT_TRUE(testing::waitFor([&] { return testing::readProbeLog(out.file()).size() >= count; }));
        std::vector<Words> runs;
        for (const auto& run : testing::readProbeLog(out.file()))
            runs.emplace_back(run.args.begin() + 1, run.args.end());
        std::sort(runs.begin(), runs.end());
        DeleteFileW(platform_win32::wide(out.file()).c_str());
        return runs;
    }
};

// Any name a file can have reaches the program as exactly one argument, through each attempt of the
// launcher, in every place a meta-variable can stand; the program may live under a folder with blanks.
TEST_F(Win32LaunchTest, HostileNamesReachTheProgramAsOneArgument) {
    fs::create_directories(dir.path() / "Program Files");
    const std::string probe = dir.at("Program Files\\probe tool.exe");
    ASSERT_TRUE(CopyFileW(platform_win32::wide(testing::probeProgram()).c_str(),
                          platform_win32::wide(probe).c_str(), FALSE));
    const std::string folder = dir.at("sub dir\\");
    for (const auto& name : windowsHostileNames()) {
        const std::string path = folder + name;
        for (const std::string& command : {"\"" + probe + "\" %s", "\"" + probe + "\" \"%s\" --",
                                           "\"" + probe + "\" x%fny \"%fp\" \"%fp%fn\""})
            ASSERT_TRUE(executeCommand(shell, 0, platform::splitCommandLine(formatCommand(command, path))))
                << command;
        std::vector<Words> expected{{path}, {path, "--"}, {"x" + name + "y", folder, path}};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(awaitRuns(3), expected) << name;
    }
}

TEST_F(Win32LaunchTest, ABareNameIsFoundOnThePathButNeverInTheCurrentFolder) {
    const std::string bin = dir.at("bin");
    fs::create_directories(platform::nativePath(bin));
    CopyFileW(platform_win32::wide(testing::probeProgram()).c_str(),
              platform_win32::wide(testing::joinPath(bin, "qdprobe.exe")).c_str(), FALSE);
    const std::string here = dir.at("here");
    fs::create_directories(platform::nativePath(here));
    CopyFileW(platform_win32::wide(testing::probeProgram()).c_str(),
              platform_win32::wide(testing::joinPath(here, "qdlocal.exe")).c_str(), FALSE);
    EXPECT_EQ(platform_win32::programOnPath("qdprobe", ".;relative;" + bin, ".com;.exe"),
              testing::joinPath(bin, "qdprobe.exe"));
    EXPECT_EQ(platform_win32::programOnPath("qdprobe.exe", "\"" + bin + "\"", ""),
              testing::joinPath(bin, "qdprobe.exe"));
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(platform_win32::wide(here).c_str());
    EXPECT_EQ(platform_win32::programOnPath("qdlocal", ".;" + bin, ""), std::nullopt);
    EXPECT_FALSE(shell.startProcess({"qdlocal", "x"}));
    EXPECT_FALSE(shell.open(0, "", {"qdlocal", "x"}, 1));
    SetCurrentDirectoryW(previous);
}

// cmd.exe reads & | ^ and blanks inside quotes as text, but % and " even there: such a name is refused.
TEST_F(Win32LaunchTest, ABatchFileGetsQuotedNamesOrARefusal) {
    const std::string batch = dir.at("run it.cmd");
    std::ofstream(platform::nativePath(batch)) << "@\"" << testing::probeProgram() << "\" %*\r\n";
    const std::string safe = dir.at("a & b ^ c (1) !x!.txt");
    ASSERT_TRUE(executeCommand(
        shell, 0, platform::splitCommandLine(formatCommand("\"" + batch + "\" \"%s\" two", safe))));
    EXPECT_EQ(awaitRuns(1), (std::vector<Words>{{safe, "two"}}));
    ASSERT_TRUE(shell.startProcess({batch, safe}));
    EXPECT_EQ(awaitRuns(1), (std::vector<Words>{{safe}}));

    const auto refused = shell.startProcess({batch, dir.at("100%PATH%.txt")});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().value(), ERROR_BAD_ARGUMENTS);
    // What the log then says is the system's own text for it, not the C runtime's "Unknown error".
    EXPECT_EQ(platform_win32::systemMessage(ERROR_BAD_ARGUMENTS).find("Unknown"), std::string::npos);
    EXPECT_FALSE(platform_win32::systemMessage(ERROR_BAD_ARGUMENTS).empty());
    EXPECT_EQ(platform_win32::batchCommandLine("x.bat", {"a\"b"}), std::nullopt);
    EXPECT_EQ(platform_win32::batchCommandLine("C:\\x.bat", {"a b", "c&d"}),
              "/d /v:off /s /c \"\"C:\\x.bat\" \"a b\" \"c&d\"\"");
}

// A start that fails says why in Windows' own words, as the log shows it: the missing program's code and
// FormatMessageW's text without its full stop, not the C runtime's; a missing one still counts as missing.
TEST_F(Win32LaunchTest, AFailedStartCarriesWindowsCodeAndText) {
    std::ofstream(platform::nativePath(dir.at("run.cmd"))) << "@exit 0\r\n";
    const struct {
        Words words;
        DWORD code;
    } cases[] = {{{dir.at("no such program.exe"), "x"}, ERROR_FILE_NOT_FOUND},
                 {{"qd-no-such-program", "x"}, ERROR_FILE_NOT_FOUND},
                 {{dir.at("run.cmd"), "100%PATH%"}, ERROR_BAD_ARGUMENTS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.front());
        const auto started = executeCommand(shell, 0, c.words);
        ASSERT_FALSE(started);
        EXPECT_EQ(started.error().value(), static_cast<int>(c.code));
        const std::string text = systemErrorText(started.error());
        EXPECT_EQ(text, platform_win32::systemMessage(c.code));
        EXPECT_NE(text.find_first_not_of("0123456789 "), std::string::npos);
        EXPECT_NE(text.back(), '.');
        EXPECT_EQ(text.find("No such file"), std::string::npos); // the C runtime's words
        EXPECT_EQ(started.error() == std::errc::no_such_file_or_directory, c.code == ERROR_FILE_NOT_FOUND);
    }
}

// Every start and end reaches the observer, with the exit code.
TEST_F(Win32LaunchTest, ExitCodesAreReported) {
    struct Observer final : platform::ProcessObserver {
        std::mutex mutex;
        std::vector<long long> started;
        std::vector<std::pair<long long, int>> ended;
        void processStarted(long long pid) override {
            const std::lock_guard lock(mutex);
            started.push_back(pid);
        }
        void processEnded(long long pid, platform::ProcessEnd end) override {
            const std::lock_guard lock(mutex);
            ended.emplace_back(pid, end.code);
        }
    } observer;
    platform_win32::ProcessLauncher::setObserver(&observer);
    SetEnvironmentVariableW(L"QUORANDEL_PROBE_EXIT", L"3");
    ASSERT_TRUE(shell.startProcess({testing::probeProgram()}));
    SetEnvironmentVariableW(L"QUORANDEL_PROBE_EXIT", nullptr);
    // Processes of the tests before may end meanwhile too: only this one's end counts.
    const auto endOfOurs = [&]() -> std::optional<int> {
        const std::lock_guard lock(observer.mutex);
        for (const auto& [pid, code] : observer.ended)
            if (!observer.started.empty() && pid == observer.started[0])
                return code;
        return std::nullopt;
    };
    EXPECT_TRUE(testing::waitFor([&] { return endOfOurs().has_value(); }));
    platform_win32::ProcessLauncher::setObserver(nullptr);
    ASSERT_EQ(observer.started.size(), 1u);
    EXPECT_EQ(endOfOurs(), 3);
    EXPECT_FALSE(shell.startProcess({dir.at("missing.exe")}));
}

} // namespace
} // namespace quorandel
