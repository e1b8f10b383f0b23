// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/Win32Shell.h"

#include "base/Text.h"
#include "platform/PathRules.h"
#include "platform/UrlScheme.h"
#include "platform/win32/WideText.h"
#include "platform/win32/Win32Error.h"

#include <cstdlib>
#include <shellapi.h>
#include <windows.h>

namespace quorandel::platform_win32 {
namespace {

// An extension counts only when its dot follows the last separator, and it keeps the dot,
// lowercased: x\Run.EXE gives .exe, while C:\a.b\run gives nothing.
std::string extensionOf(const std::string& path) {
    const auto slash = platform::lastPathSeparator(path);
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return asciiLower(path.substr(dot));
}

bool isBatchFile(const std::string& path) {
    const std::string extension = extensionOf(path);
    return extension == ".bat" || extension == ".cmd";
}

// What CreateProcessW starts by itself; anything else is a document.
bool isProgramFile(const std::string& path) {
    const std::string extension = extensionOf(path);
    return extension == ".exe" || extension == ".com" || isBatchFile(path);
}

bool isFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool exists(const std::string& path) {
    return GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A name alone, without any folder or drive: what a user means as a program to look up.
bool isBareName(const std::string& text) {
    return text.find_first_of("\\/:") == std::string::npos;
}

std::string environment(const wchar_t* name) {
    // The first call returns the size including the terminating zero and the second the length
    // without it; an unset or empty variable gives an empty string.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return narrow(value);
}

std::string systemFolder() {
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    // A failed call returns 0 and one needing more room returns MAX_PATH or more; both give an
    // empty folder.
    return narrow(std::wstring_view(buffer, length < MAX_PATH ? length : 0));
}

platform::Result<void> shellExecute(const std::string& verb, const std::string& file, int showCommand) {
    const std::wstring wideVerb = wide(verb);
    const std::wstring wideFile = wide(file);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC finishes the work before the call returns, and FLAG_NO_UI keeps error dialogs away,
    // so a failure comes back as the error code; an empty verb passes null, meaning the default
    // verb.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = verb.empty() ? nullptr : wideVerb.c_str();
    info.lpFile = wideFile.c_str();
    info.nShow = showCommand;
    if (ShellExecuteExW(&info))
        return {};
    return win32Error();
}

std::string quotedProgram(const std::string& program) {
    return "\"" + program + "\"";
}

} // namespace

std::optional<std::string> programOnPath(const std::string& name, const std::string& path,
                                         const std::string& pathext) {
    std::vector<std::string> extensions;
    // A name with its own extension is tried as it is, through one empty extension; otherwise each
    // PATHEXT entry is tried in turn, or .COM;.EXE;.BAT;.CMD when PATHEXT is empty. So git under
    // .EXE;.BAT tries git.EXE, then git.BAT, in each folder.
    if (extensionOf(name).empty()) {
        std::size_t begin = 0;
        const std::string list = pathext.empty() ? ".COM;.EXE;.BAT;.CMD" : pathext;
        while (begin <= list.size()) {
            auto end = list.find(';', begin);
            if (end == std::string::npos)
                end = list.size();
            // Empty entries from doubled or trailing semicolons are skipped.
            if (end > begin)
                extensions.push_back(list.substr(begin, end - begin));
            begin = end + 1;
        }
    } else {
        extensions.emplace_back();
    }
    std::size_t begin = 0;
    // The <= test lets the last entry without a semicolon be read; an empty PATH yields one empty
    // folder, which the root test below passes over.
    while (begin <= path.size()) {
        auto end = path.find(';', begin);
        if (end == std::string::npos)
            end = path.size();
        std::string folder = path.substr(begin, end - begin);
        begin = end + 1;
        if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
            folder = folder.substr(1, folder.size() - 2);
        // Only a folder named from a drive or a share: "." or a relative entry would mean the current
        // folder, where any file could stand in for the program.
        const std::string root = platform::pathRoot(folder);
        // A drive root ends in a separator (C:\, not the drive-relative C:), and a share root
        // starts with two separators.
        const bool fromDrive = root.size() >= 3 && platform::isPathSeparator(root.back());
        const bool fromShare =
            root.size() > 2 && platform::isPathSeparator(root[0]) && platform::isPathSeparator(root[1]);
        if (!fromDrive && !fromShare)
            continue;
        for (const std::string& extension : extensions) {
            const std::string candidate = platform::withTrailingSeparator(folder) + name + extension;
            if (isFile(candidate))
                return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::string> batchCommandLine(const std::string& batchFile,
                                            const std::vector<std::string>& arguments) {
    // /d skips cmd.exe's AutoRun commands and /v:off turns off delayed expansion; with /s, /c
    // drops the outermost quotes, so the line gets one more pair: C:\x.bat with the argument a b
    // gives /d /v:off /s /c ""C:\x.bat" "a b"".
    std::string line = "/d /v:off /s /c \"" + quotedProgram(batchFile);
    for (const std::string& argument : arguments) {
        // A percent sign would expand, a quote would end the quoting, and a line break or zero
        // would cut the command, so any such argument fails the call with ERROR_BAD_ARGUMENTS.
        if (argument.find_first_of("%\"\r\n") != std::string::npos ||
            argument.find('\0') != std::string::npos)
            return std::nullopt;
        // Inside quotes cmd.exe reads & | < > ^ ( ) and blanks as plain text.
        line += " \"" + argument + "\"";
    }
    return line + "\"";
}

Win32Shell::Win32Shell(std::function<void(platform::OwnerWindow)> bringToFront)
    : bringToFront_(std::move(bringToFront)) {}

platform::Result<void> Win32Shell::startProgram(const std::string& program,
                                                const std::vector<std::string>& arguments,
                                                const std::string* verbatimParameters) {
    if (isBatchFile(program)) {
        // Verbatim parameters are split behind a placeholder program word, which is then removed,
        // so they pass the same checks as separate arguments.
        std::vector<std::string> words = arguments;
        if (verbatimParameters != nullptr) {
            words = platform::splitCommandLine("x " + *verbatimParameters);
            words.erase(words.begin());
        }
        const auto line = batchCommandLine(program, words);
        if (!line)
            return win32Error(ERROR_BAD_ARGUMENTS);
        // cmd.exe is taken from the system folder, not looked up on PATH.
        const std::string cmd = platform::withTrailingSeparator(systemFolder()) + "cmd.exe";
        return launcher_.start(wide(cmd), wide(quotedProgram(cmd) + " " + *line));
    }
    // Other programs get the quoted path as the first word, then either the verbatim text as given
    // or each argument quoted by quoteCommandWord.
    std::string line = quotedProgram(program);
    if (verbatimParameters != nullptr) {
        if (!verbatimParameters->empty())
            line += " " + *verbatimParameters;
    } else {
        for (const std::string& argument : arguments)
            line += " " + platform::quoteCommandWord(argument);
    }
    return launcher_.start(wide(program), wide(line));
}

platform::Result<void> Win32Shell::open(platform::OwnerWindow, const std::string& verb,
                                        const std::vector<std::string>& words, int showCommand) {
    if (words.empty() || words.front().empty())
        return win32Error(ERROR_FILE_NOT_FOUND);
    const std::string& file = words.front();
    const std::vector<std::string> arguments(words.begin() + 1, words.end());
    // Order of cases: with no verb, a bare name is looked up only on PATH. A verb needs an
    // existing file or a URL. Without a verb, an existing .exe, .com, .bat or .cmd file starts
    // directly, and anything else that exists, or a URL, opens with the default verb.
    if (verb.empty() && isBareName(file)) {
        // A program name: never a file of the current folder, never a document to open.
        const auto program = programOnPath(file, environment(L"PATH"), environment(L"PATHEXT"));
        return program ? startProgram(*program, arguments, nullptr) : win32Error(ERROR_FILE_NOT_FOUND);
    }
    const bool found = exists(file);
    if (!verb.empty()) {
        if (!found && !platform::looksLikeUrl(file))
            return win32Error(ERROR_FILE_NOT_FOUND);
        return shellExecute(verb, file, showCommand);
    }
    if (found) {
        if (isFile(file) && isProgramFile(file))
            return startProgram(file, arguments, nullptr);
        return shellExecute({}, file, showCommand);
    }
    if (platform::looksLikeUrl(file))
        return shellExecute({}, file, showCommand);
    return win32Error(ERROR_FILE_NOT_FOUND);
}

platform::Result<void> Win32Shell::startProcess(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty())
        return win32Error(ERROR_FILE_NOT_FOUND);
    std::string program = argv.front();
    // Only a bare name is looked up; a path with a folder or drive is passed on as given.
    if (isBareName(program)) {
        const auto found = programOnPath(program, environment(L"PATH"), environment(L"PATHEXT"));
        if (!found)
            return win32Error(ERROR_FILE_NOT_FOUND);
        program = *found;
    }
    return startProgram(program, std::vector<std::string>(argv.begin() + 1, argv.end()), nullptr);
}

platform::ArgumentLimits Win32Shell::argumentLimits() {
    // A command line holds at most 32767 UTF-16 units; UTF-8 takes at least as many bytes, and the share
    // counted per word (its zero and pointer) covers the quotes it may get.
    platform::ArgumentLimits limits;
    // This gives 31743 for the whole line, and the same figure for a single word.
    limits.total = 32767 - 1024;
    limits.word = limits.total;
    return limits;
}

void Win32Shell::bringToFront(platform::OwnerWindow owner) {
    // Does nothing when no callback was given.
    if (bringToFront_)
        bringToFront_(owner);
}

} // namespace quorandel::platform_win32
