// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ProbeLog.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace quorandel::testing {

// A missing or unreadable file leaves text empty, so the loop below finds no line and no runs.
std::vector<ProbeRun> readProbeLog(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<ProbeRun> runs;
    size_t pos = 0;
    // Takes the text up to the next '\n' and moves past it; a last line without a newline is never
    // read.
    auto line = [&](std::string& into) {
        const size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            return false;
        into = text.substr(pos, end - pos);
        pos = end + 1;
        return true;
    };
    std::string header;
    while (line(header)) {
        // Parsing stops at the first line that is not a record header.
        if (header.rfind("record ", 0) != 0)
            break;
        ProbeRun run;
        const int argc = std::stoi(header.substr(7));
        bool complete = true;
        for (int i = 0; i < argc && complete; ++i) {
            std::string length;
            // An argument's bytes and the one separator after them must fit: length 5 at pos 10
            // needs a text size of at least 16.
            if (!line(length) || pos + std::stoul(length) + 1 > text.size()) {
                complete = false;
                break;
            }
            // Arguments are cut by length, not by line, so names holding new lines come back
            // whole.
            run.args.push_back(text.substr(pos, std::stoul(length)));
            pos += std::stoul(length) + 1;
        }
        std::string ids, fds, end;
        // A record cut short anywhere, such as one still being written, ends parsing and is not
        // added.
        if (!complete || !line(ids) || !line(fds) || !line(end) || end != "end")
            break;
        std::istringstream idStream(ids);
        std::string word;
        // Each number follows a label word, which is read into word and discarded.
        idStream >> word >> run.pid >> word >> run.pgid >> word >> run.ppid;
        // The first four characters of the line are skipped as its label; empty pieces, as from a
        // trailing comma, add nothing.
        std::istringstream fdStream(fds.substr(4));
        std::string fd;
        while (std::getline(fdStream, fd, ','))
            if (!fd.empty())
                run.fds.push_back(std::stoi(fd));
        runs.push_back(std::move(run));
    }
    return runs;
}

} // namespace quorandel::testing
