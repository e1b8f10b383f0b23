// SPDX-License-Identifier: GPL-3.0-or-later
// Command formatting and splitting: the input's first line is a command, the rest a file name. Whatever
// the name holds, it must come back out of the formatted line byte for byte, inside its own word, and the
// words made from the template in one pass must be the words of that line.
#include "pipeline/FormatCommand.h"
#include "platform/PathRules.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string> words(const std::string& line) {
    try {
        return quorandel::platform::splitCommandLine(line);
    } catch (const std::runtime_error&) {
        std::abort(); // a formatted line always splits
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string command = input.substr(0, newline);
    const std::string path = newline == std::string::npos ? std::string() : input.substr(newline + 1);

    // Any command, any name: nothing may crash, the splitter may refuse unmatched quotes, and then the
    // one-pass words refuse them too.
    const std::string line = quorandel::formatCommand(command, path);
    const std::string batchLine = quorandel::formatBatchCommand(command, {path, path});
    std::vector<std::string> split;
    bool refused = false;
    try {
        split = quorandel::platform::splitCommandLine(line);
    } catch (const std::runtime_error&) {
        refused = true;
    }
    try {
        if (quorandel::commandWords(command, path) != split || refused)
            std::abort();
        if (quorandel::batchCommandWords(command, {path, path}) != words(batchLine))
            std::abort();
    } catch (const std::runtime_error&) {
        if (!refused)
            std::abort();
    }

    // A file name holds no NUL; otherwise it is outside input and must stay one word, exactly.
    if (path.empty() || path.find('\0') != std::string::npos)
        return 0;
    if (words(quorandel::platform::quoteCommandWord(path)) != std::vector<std::string>{path})
        std::abort();
    for (const char* shape : {"prog %s", "prog '%s'", "prog \"%s\"", "prog x%sy"}) {
        const std::string cmd = shape;
        const auto got = words(quorandel::formatCommand(cmd, path));
        const std::string expected = cmd == "prog x%sy" ? "x" + path + "y" : path;
        if (got != std::vector<std::string>{"prog", expected})
            std::abort();
    }
    const auto batch = words(quorandel::formatBatchCommand("prog %s", {path, path}));
    if (batch != std::vector<std::string>{"prog", path, path})
        std::abort();
    return 0;
}
