// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FailureLogLines.h"

#include <algorithm>
#include <string_view>

namespace quorandel::ui {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::optional<LoggedFailure> failureInLogEntry(const std::string& entry,
                                               const std::vector<std::string>& watchers) {
    // The time piece holds no ": "; the separator is ": " or ":(x) ", whichever comes first.
    const auto plain = entry.find(": ");
    const auto marked = entry.find(":(x) ");
    const auto separator = std::min(plain, marked);
    if (separator == std::string::npos)
        return std::nullopt;
    std::string_view message(entry);
    message.remove_prefix(separator + (separator == marked ? 5 : 2));
    // The core hands its command failures to the host; a folder that went away is only logged.
    static constexpr std::string_view failures[] = {"The folder is not available"};
    // The longest caption that fits: "a: b" and "a" can both be watchers.
    std::optional<LoggedFailure> found;
    for (const auto& watcher : watchers) {
        if (watcher.empty() || !startsWith(message, watcher) ||
            !startsWith(message.substr(watcher.size()), ": "))
            continue;
        if (found && found->watcher.size() >= watcher.size())
            continue;
        const std::string_view text = message.substr(watcher.size() + 2);
        if (std::any_of(std::begin(failures), std::end(failures),
                        [&](std::string_view failure) { return startsWith(text, failure); }))
            found = LoggedFailure{watcher, std::string(text)};
    }
    return found;
}

} // namespace quorandel::ui
