// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/CommandLauncher.h"
#include "pipeline/LauncherRunner.h"
#include "platform/Clock.h"
#include "platform/FileLocks.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace quorandel {
namespace {

// Records every call; open() fails with openError when it is set.
class FakeShell final : public platform::Shell {
public:
    // When set, open() still records the call and then returns this error, so a test can check
    // both what the shell was asked and how a refusal is reported.
    std::error_code openError;
    std::vector<std::string> calls;

    platform::Result<void> open(platform::OwnerWindow owner, const std::string& verb,
                                const std::vector<std::string>& words, int showCommand) override {
        // Each call reads "open <owner> [<verb>]", then each word in brackets, then the show
        // command; for example "open 7 [] [/in/a b.jpg] 1". The brackets keep a word that holds
        // blanks visible as one word.
        std::string call = "open " + std::to_string(owner) + " [" + verb + "]";
        for (const auto& word : words)
            call += " [" + word + "]";
        calls.push_back(call + " " + std::to_string(showCommand));
        if (openError)
            return openError;
        return {};
    }
    // Only records "start"; no expected call list below holds it, so these tests see every launch
    // go through open().
    platform::Result<void> startProcess(const std::vector<std::string>&) override {
        calls.push_back("start");
        return {};
    }
    platform::ArgumentLimits argumentLimits() override { return {}; }
    void bringToFront(platform::OwnerWindow) override { calls.push_back("front"); }
};

// Reports every path as unlocked and existing.
class NoLocks final : public platform::FileLocks {
public:
    bool isLocked(const std::string&) override { return false; }
    bool exists(const std::string&) override { return true; }
};

// The template is filled in and split once; the shell is asked once, with the words, and its answer is
// the result. No second or third try.
TEST(LaunchCommandTest, TheShellGetsTheWordsOnceAndItsAnswerIsTheResult) {
#ifdef _WIN32
    GTEST_SKIP() << "its templates use POSIX quoting; the Windows rules are tested in FormatCommandTest and "
                    "tests/win32";
#endif
    // An empty error means the launch must succeed, and an empty call list means the shell must
    // not be asked. A blank template and a template with an unclosed quote both make no call; only
    // the quote gives an error, "Invalid argument".
    const struct {
        std::string command;
        std::error_code openError;
        std::vector<std::string> calls;
        std::string error; // empty: started
    } cases[] = {
        {" \t ", {}, {}, ""},
        {"convert %s -resize 50% '/out/%fn'",
         {},
         {"open 7 [] [convert] [/in/a b.jpg] [-resize] [50%] [/out/a b.jpg] 1"},
         ""},
        {"\"%s\"", {}, {"open 7 [] [/in/a b.jpg] 1"}, ""},
        {"nosuchprogram %s",
         std::make_error_code(std::errc::no_such_file_or_directory),
         {"open 7 [] [nosuchprogram] [/in/a b.jpg] 1"},
         "No such file or directory"},
        {"unclosed 'quote %s", {}, {}, "Invalid argument"},
    };
    for (const auto& c : cases) {
        FakeShell shell;
        shell.openError = c.openError;
        NoLocks locks;
        // The runner is built with owner 7, which is why every expected call starts with "open 7",
        // and the show command comes out as 1.
        LauncherRunner runner(shell, locks, platform::systemClock(), 7);
        const std::error_code error = runner.executeCommand(runner.formatCommand(c.command, "/in/a b.jpg"));
        EXPECT_EQ(shell.calls, c.calls) << c.command;
        // With no error the result compares as an empty string, so a success and an empty error
        // text cannot be told apart here.
        EXPECT_EQ(error ? runner.errorText(error) : std::string(), c.error) << c.command;
    }
}

TEST(LaunchCommandTest, AVerbGoesToTheShellWithThePath) {
    FakeShell shell;
    // A verb goes in the verb slot and the path is the only word.
    EXPECT_TRUE(executeVerb(shell, 3, "Image Viewer", "/p/a b.jpg"));
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"open 3 [Image Viewer] [/p/a b.jpg] 1"}));
}

TEST(LaunchCommandTest, systemErrorText) {
#ifdef _WIN32
    GTEST_SKIP() << "errno texts of the C library on Linux";
#endif
    // ENOENT in the system category and permission_denied in the generic category both give the C
    // library's texts.
    EXPECT_EQ(systemErrorText(std::error_code(ENOENT, std::system_category())), "No such file or directory");
    EXPECT_EQ(systemErrorText(std::make_error_code(std::errc::permission_denied)), "Permission denied");
}

} // namespace
} // namespace quorandel
