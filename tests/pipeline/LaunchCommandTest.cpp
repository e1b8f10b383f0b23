#include "pipeline/CommandLauncher.h"

#include <cerrno>
#include <deque>
#include <gtest/gtest.h>

namespace quorandel {
namespace {

// Records every call; open() answers from a script of results, failing once the script runs out.
class FakeShell final : public platform::Shell {
public:
    std::deque<long long> openResults;
    int processResult = 0;
    std::vector<std::string> calls;

    long long open(platform::OwnerWindow owner, const std::string& verb, const std::string& file,
                   const std::string& parameters, int showCommand) override {
        calls.push_back("open " + std::to_string(owner) + " [" + verb + "] [" + file + "] [" + parameters +
                        "] " + std::to_string(showCommand));
        if (openResults.empty())
            return platform::kShellFileNotFound;
        const auto r = openResults.front();
        openResults.pop_front();
        return r;
    }
    platform::Result<void> startProcess(const std::vector<std::string>& argv) override {
        std::string call = "start";
        for (const auto& a : argv)
            call += " [" + a + "]";
        calls.push_back(call);
        if (processResult == 0)
            return {};
        return std::error_code(processResult, std::generic_category());
    }
    platform::ArgumentLimits argumentLimits() override { return {}; }
    void bringToFront(platform::OwnerWindow owner) override {
        calls.push_back("front " + std::to_string(owner));
    }
};

TEST(LaunchCommandTest, AttemptsInOrder) {
    const struct {
        std::string line;
        std::deque<long long> openResults;
        int processResult;
        int result;
        std::vector<std::string> calls;
    } cases[] = {
        {" \t\r\n ", {}, 0, 0, {}},
        {"/docs/a b.txt", {42}, 0, 0, {"open 7 [] [/docs/a b.txt] [] 1"}},
#ifdef _WIN32
        {"\"C:\\docs\\a b.txt\"\n", {42}, 0, 0, {"open 7 [] [C:\\docs\\a b.txt] [] 1"}},
#else
        {"'/docs/a b.txt'\n", {42}, 0, 0, {"open 7 [] [/docs/a b.txt] [] 1"}},
#endif
        // The program part keeps its quotes and trailing space until the shell is asked: then it is a word.
        {"notepad.exe readme.txt",
         {2, 42},
         0,
         0,
         {"open 7 [] [notepad.exe readme.txt] [] 1", "open 7 [] [notepad.exe] [readme.txt] 1"}},
        {"\"/opt/my app/run\" -v \"x y\"",
         {2, 42},
         0,
         0,
         {"open 7 [] [\"/opt/my app/run\" -v \"x y\"] [] 1", "open 7 [] [/opt/my app/run] [ -v \"x y\"] 1"}},
        {"C:/tools/x.exe \"a\"",
         {2, 42},
         0,
         0,
         {"open 7 [] [C:/tools/x.exe \"a\"] [] 1", "open 7 [] [C:/tools/x.exe] [\"a\"] 1"}},
        // A ":" past the third character (a URL, a path with a colon) is never split.
        {"notepad.exe \"C:\\x\\a.txt\"",
         {},
         0,
         0,
         {"open 7 [] [notepad.exe \"C:\\x\\a.txt\"] [] 1", "start [notepad.exe] [C:\\x\\a.txt]", "front 7"}},
        {"https://example.com/a b",
         {},
         ENOENT,
         ENOENT,
         {"open 7 [] [https://example.com/a b] [] 1", "start [https://example.com/a] [b]", "front 7"}},
        {"nothing here",
         {2, 31},
         ENOENT,
         ENOENT,
         {"open 7 [] [nothing here] [] 1", "open 7 [] [nothing] [here] 1", "start [nothing] [here]",
          "front 7"}},
#ifdef _WIN32
        // Every Windows line splits: an unclosed quote runs to the end.
        {"prog \"open",
         {},
         0,
         0,
         {"open 7 [] [prog \"open] [] 1", "open 7 [] [prog] [\"open] 1", "start [prog] [open]", "front 7"}},
#else
        // A line that cannot be split into words fails without starting anything.
        {"prog 'open",
         {},
         0,
         EINVAL,
         {"open 7 [] [prog 'open] [] 1", "open 7 [] [prog] ['open] 1", "front 7"}},
#endif
    };
    for (const auto& c : cases) {
        FakeShell shell;
        shell.openResults = c.openResults;
        shell.processResult = c.processResult;
        EXPECT_EQ(executeCommand(shell, 7, c.line, platform::kShowNormal), c.result) << c.line;
        EXPECT_EQ(shell.calls, c.calls) << c.line;
    }
}

TEST(LaunchCommandTest, VerbGoesToTheShellWithThePath) {
    FakeShell shell;
    shell.openResults = {42};
    EXPECT_EQ(executeVerb(shell, 3, "Image Viewer", "/p/a b.jpg"), 42);
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"open 3 [Image Viewer] [/p/a b.jpg] [] 1"}));
}

TEST(LaunchCommandTest, splitCommandLine) {
    const struct {
        std::string line, program, parameters;
    } cases[] = {
        {"", "", ""},
        {"one", "one", ""},
        {"notepad.exe readme.txt", "notepad.exe ", "readme.txt"},
        {"\"C:\\Program Files\\x.exe\" -a b", "\"C:\\Program Files\\x.exe\"", " -a b"},
        {"\"a\\\"b c\" d", "\"a\\\"b c\"", " d"},
        {"abc\"def\" g", "abc", "\"def\" g"},
        {"\"unclosed path", "\"unclosed path", ""},
        {"a  b", "a ", " b"},
    };
    for (const auto& c : cases) {
        std::string program = "stale", parameters = "stale";
        splitCommandLine(c.line, program, parameters);
        EXPECT_EQ(program, c.program) << c.line;
        EXPECT_EQ(parameters, c.parameters) << c.line;
    }
}

TEST(LaunchCommandTest, isConsoleCommand) {
    const struct {
        std::string line;
        bool console;
    } cases[] = {
        {"cmd /c dir", true},  {"CMD.EXE /c dir", true}, {"cmdtool /c x", true},
        {"cmd /C dir", false}, {"cmd /k dir", false},    {"cmd /q /c dir", false},
        {"cmd", false},        {"xcmd /c", false},       {"cmd a/b /c", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isConsoleCommand(c.line), c.console) << c.line;
}

TEST(LaunchCommandTest, SystemErrorTextHasNoTrailingFullStop) {
#ifdef _WIN32
    // The system's own texts for its codes (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED).
    for (const int code : {2, 5}) {
        const std::string text = systemErrorText(code);
        ASSERT_FALSE(text.empty()) << code;
        EXPECT_NE(text.back(), '.') << text;
        EXPECT_NE(text.back(), ' ') << text;
    }
#else
    EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(systemErrorText(EACCES), "Permission denied");
#endif
}

} // namespace
} // namespace quorandel
