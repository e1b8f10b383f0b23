// SPDX-License-Identifier: GPL-3.0-or-later
#include "pipeline/ErrorOutput.h"

#include <string_view>

namespace quorandel {

std::vector<std::string> errorOutputLines(const platform::ProcessEnd& end, std::size_t maxLines) {
    std::string_view text = end.errorOutput;
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    // Where the first line shown begins: up to maxLines whole lines back from the end. After dropped
    // bytes the kept text begins inside a line, which is not shown.
    std::size_t shownFrom = text.size();
    std::size_t pos = text.size();
    for (std::size_t count = 0; !text.empty() && count < maxLines; ++count) {
        const auto newline = pos == 0 ? std::string_view::npos : text.rfind('\n', pos - 1);
        const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
        if (start == 0 && end.errorOutputDropped > 0)
            break;
        shownFrom = start;
        if (start == 0)
            break;
        pos = newline;
    }
    std::vector<std::string> lines;
    if (const unsigned long long hidden = end.errorOutputDropped + shownFrom; hidden > 0)
        lines.push_back("(" + std::to_string(hidden) + " earlier bytes of standard error not shown)");
    for (std::size_t begin = shownFrom; begin < text.size();) {
        auto stop = text.find('\n', begin);
        if (stop == std::string_view::npos)
            stop = text.size();
        std::string_view line = text.substr(begin, stop - begin);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        begin = stop + 1;
    }
    return lines;
}

} // namespace quorandel
