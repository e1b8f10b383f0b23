// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/UpdateCheck.h"

#include "base/Text.h"
#include "config/ProfileFile.h"
#include "config/TextEncoding.h"
#include "platform/PathRules.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace quorandel {
namespace {

// Blank means a space or a tab; an all-blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<unsigned long> wholeNumber(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    unsigned long value = 0;
    // from_chars reads no sign or blank for unsigned long, and the end check refuses trailing
    // text, so "7 " and "-1" are no number. A value too large for unsigned long also fails.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace

const char* programKey(ProgramName pn) {
    switch (pn) {
    case ProgramName::pn_Tessaly:
        return "tlv";
    case ProgramName::pn_Brevik:
        return "bkv";
    case ProgramName::pn_Olmaran:
        return "wkv";
    case ProgramName::pn_Quorandel:
        return "qrdv";
    case ProgramName::pn_Vintrel:
        return "vnv";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

std::string readUpdateUrl(const Settings& settings) {
    return settings.text(Setting::UpdateUrl);
}

std::optional<Version> parseVersion(std::string_view text) {
    text = trimmed(text);
    const auto dot = text.find('.');
    // With no dot, substr takes the whole text. Examples: "2" gives 2.0 and "1.06" gives 1.6,
    // while "1." and ".5" fail on their empty part.
    const auto major = wholeNumber(text.substr(0, dot));
    if (!major)
        return std::nullopt;
    if (dot == std::string_view::npos)
        return Version{*major, 0};
    const auto minor = wholeNumber(text.substr(dot + 1));
    if (!minor)
        return std::nullopt;
    return Version{*major, *minor};
}

UpdateOutcome evaluateUpdateReply(const std::string& reply, ProgramName pn, Version local) {
    const std::string text = decodeText(reply).text;
    const std::string_view key = programKey(pn);
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        // A CR directly followed by an LF ends one line, not two; a lone CR or a lone LF each end
        // a line.
        if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
        // Only the first line that begins with the key counts, even when it turns out to carry no
        // version.
        if (!startsWithIgnoringAsciiCase(line, key))
            continue;
        const auto firstEquals = line.find('=');
        if (firstEquals == std::string_view::npos)
            return UpdateOutcome::NotFound;
        const auto rest = line.substr(firstEquals + 1);
        // Example: "qrdv=1.7=x" gives version 1.7. Against a local 1.6 that is Newer; against 1.7
        // it is Newest.
        const auto remote = parseVersion(rest.substr(0, rest.find('=')));
        if (!remote)
            return UpdateOutcome::Unreadable;
        return local < *remote ? UpdateOutcome::Newer : UpdateOutcome::Newest;
    }
    return UpdateOutcome::NotFound;
}

std::string updateOutcomeText(UpdateOutcome outcome) {
    switch (outcome) {
    case UpdateOutcome::Newer:
        return {};
    case UpdateOutcome::Newest:
        return "Your program is the newest official version.";
    case UpdateOutcome::NotFound:
        return "Unable to find an official version";
    case UpdateOutcome::Unreadable:
        // Unreadable shares its text with any value outside the enumerators.
        break;
    }
    return "Unable to contact website";
}

} // namespace quorandel
