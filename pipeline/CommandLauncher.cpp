#include "pipeline/CommandLauncher.h"

#include "base/Text.h"
#include "platform/PathRules.h"

#include <stdexcept>
#include <system_error>
#include <vector>

namespace quorandel {
namespace {

bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string trimControls(const std::string& s) {
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && isBlankOrControl(s[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

// What the shell is asked to open: text that is one quoted word stands for that word's bytes, anything
// else is taken as typed (a path with blanks, a URL).
std::string asOneWord(const std::string& text) {
    try {
        auto words = platform::splitCommandLine(text);
        if (words.size() == 1)
            return std::move(words.front());
    } catch (const std::runtime_error&) {
    }
    return text;
}

} // namespace

void splitCommandLine(const std::string& s, std::string& program, std::string& parameters) {
    program.clear();
    parameters.clear();
    if (s.empty())
        return;
    const bool quoted = s.front() == '"';
    std::size_t split = s.size();
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            if (!quoted) {
                split = i;
                break;
            }
            if (s[i - 1] != '\\') {
                split = i + 1;
                break;
            }
        } else if (c == ' ' && !quoted) {
            split = i + 1;
            break;
        }
    }
    program = s.substr(0, split);
    parameters = s.substr(split);
}

bool isConsoleCommand(const std::string& commandLine) {
    if (!startsWithIgnoringAsciiCase(commandLine, "cmd"))
        return false;
    const auto switchC = commandLine.find("/c");
    return switchC != std::string::npos && commandLine.find('/') == switchC;
}

int launchProcess(platform::Shell& shell, const std::string& commandLine) {
    std::vector<std::string> argv;
    try {
        argv = platform::splitCommandLine(commandLine);
    } catch (const std::runtime_error&) {
        return static_cast<int>(std::errc::invalid_argument);
    }
    if (argv.empty())
        return static_cast<int>(std::errc::invalid_argument);
    const auto started = shell.startProcess(argv);
    return started ? 0 : started.error().value();
}

int executeCommand(platform::Shell& shell, platform::OwnerWindow owner, const std::string& commandLine,
                   int showCommand) {
    const std::string s = trimControls(commandLine);
    if (s.empty())
        return 0;
    long long r = shell.open(owner, {}, asOneWord(s), {}, showCommand);
    const auto colon = s.find(':');
    if (r <= 32 && (colon == std::string::npos || colon < 3)) {
        std::string program;
        std::string parameters;
        splitCommandLine(s, program, parameters);
        if (!program.empty())
            r = shell.open(owner, {}, asOneWord(trimControls(program)), parameters, showCommand);
    }
    if (r > 32)
        return 0;
    const int result = launchProcess(shell, s);
    shell.bringToFront(owner);
    return result;
}

long long executeVerb(platform::Shell& shell, platform::OwnerWindow owner, const std::string& verb,
                      const std::string& path) {
    return shell.open(owner, verb, path, {}, platform::kShowNormal);
}

std::string systemErrorText(int code) {
    std::string text = std::system_category().message(code);
    while (!text.empty() && (isBlankOrControl(text.back()) || text.back() == '.'))
        text.pop_back();
    return text;
}

} // namespace quorandel
