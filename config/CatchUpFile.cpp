// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/CatchUpFile.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <unordered_set>

namespace quorandel {
namespace {

// Must be the first line exactly: parseCatchUpRecord refuses any other first line.
constexpr std::string_view kVersionLine = "quorandel catch-up 1";
// Not the version line: a reader that does not know it finds a state of another version.
constexpr std::string_view kUnsavedLine = "quorandel catch-up not saved";
// Appended to the whole name, so "x.qd.ini" gives "x.qd.ini.catchup", which no longer ends in
// ".qd.ini".
constexpr const char* kSuffix = ".catchup";

// FNV-1a: enough to tell a damaged file from a whole one; nothing here guards against a forger.
std::uint64_t checksum(std::string_view bytes) {
    // The 64-bit FNV offset basis and prime; the multiplication wraps modulo 2^64 as unsigned
    // arithmetic does.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string escaped(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Blanks, control bytes, DEL, "%" and bytes above 0x7E become uppercase %HH, so a value
        // never holds a space or a newline: "a b%" gives "a%20b%25".
        if (byte > ' ' && byte < 0x7F && byte != '%') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    // Only the uppercase digits that escaped writes are accepted, so "%2f" is refused.
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

[[noreturn]] void damaged(std::size_t line, const std::string& why) {
    throw std::runtime_error("line " + std::to_string(line) + ": " + why);
}

std::string unescaped(std::string_view text, std::size_t line) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two hex digits must follow "%": a "%4" at the end, a lowercase digit or any other
        // character is damaged.
        const int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            damaged(line, "a broken %-escape");
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

template <typename Number> Number number(std::string_view text, std::size_t line, int base = 10) {
    Number value{};
    // A sign other than a leading minus for signed types, trailing text, empty text and
    // out-of-range values are all refused rather than wrapped.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        damaged(line, "\"" + escaped(text) + "\" is no number");
    return value;
}

// The value after "<key> " on a line; damaged when the line holds another key.
std::string_view valueOf(std::string_view lineText, std::string_view key, std::size_t line) {
    // The key must be followed by exactly one space; whatever follows, even nothing, is the value.
    if (lineText.size() < key.size() + 1 || lineText.substr(0, key.size()) != key ||
        lineText[key.size()] != ' ')
        damaged(line, "expected \"" + std::string(key) + "\"");
    return lineText.substr(key.size() + 1);
}

} // namespace

std::string catchUpFilePath(const std::string& definitionFile) {
    return definitionFile + kSuffix;
}

std::string formatCatchUpRecord(const CatchUpRecord& record) {
    std::string text;
    text += kVersionLine;
    text += '\n';
    // Each item stays on one line because escaped turns spaces and newlines into %HH; file lines
    // keep the record's order.
    text += "folder " + escaped(record.folder) + '\n';
    text += "mask " + escaped(record.mask) + '\n';
    text += std::string("events ") + (record.newFiles ? "new" : "-") + ' ' +
            (record.changedFiles ? "changed" : "-") + '\n';
    for (const auto& file : record.files)
        text += "file " + std::to_string(file.lastWrite) + ' ' + escaped(file.path) + '\n';
    char sum[17];
    // Sixteen hex digits and the terminator fill sum exactly; the sum covers every byte before the
    // end line, the version line included.
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(checksum(text)));
    text += "end " + std::to_string(record.files.size()) + ' ' + sum + '\n';
    return text;
}

CatchUpRecord parseCatchUpRecord(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::vector<std::size_t> starts;
    // Every line must end with a newline; a missing final newline reads as a write cut short.
    for (std::size_t at = 0; at < bytes.size();) {
        const auto end = bytes.find('\n', at);
        if (end == std::string_view::npos)
            throw std::runtime_error("cut short: its last line is unfinished");
        starts.push_back(at);
        lines.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    if (lines.empty())
        throw std::runtime_error("empty");
    if (lines[0] != kVersionLine)
        damaged(1, "not a catch-up state of this version");
    const std::string_view last = lines.back();
    if (last.substr(0, 4) != "end ")
        throw std::runtime_error("cut short: no end line");
    const std::size_t endLine = lines.size();
    const std::string_view tail = last.substr(4);
    const auto blank = tail.find(' ');
    if (blank == std::string_view::npos)
        damaged(endLine, "an end line without its checksum");
    const auto count = number<std::size_t>(tail.substr(0, blank), endLine);
    const auto sum = number<std::uint64_t>(tail.substr(blank + 1), endLine, 16);
    // starts.back() is where the end line begins, so the sum covers exactly the bytes that
    // formatCatchUpRecord hashed.
    if (checksum(bytes.substr(0, starts.back())) != sum)
        throw std::runtime_error("damaged: its checksum does not match");
    // The version, folder, mask, events and end lines make five; every other line must be a file
    // line, as many as the end line states.
    if (lines.size() < 5 || lines.size() - 5 != count)
        damaged(endLine, "the number of files does not match");

    CatchUpRecord record;
    record.folder = unescaped(valueOf(lines[1], "folder", 2), 2);
    record.mask = unescaped(valueOf(lines[2], "mask", 3), 3);
    const std::string_view events = valueOf(lines[3], "events", 4);
    if (events != "new changed" && events != "new -" && events != "- changed" && events != "- -")
        damaged(4, "unknown events");
    record.newFiles = events.starts_with("new");
    record.changedFiles = events.ends_with("changed");
    std::unordered_set<std::string> seen;
    // File lines lie between the events line and the end line; messages count lines from 1, hence
    // i + 1.
    for (std::size_t i = 4; i + 1 < lines.size(); ++i) {
        const std::string_view value = valueOf(lines[i], "file", i + 1);
        const auto space = value.find(' ');
        if (space == std::string_view::npos)
            damaged(i + 1, "a file without its time");
        // The time runs up to the first space and the path is the rest; a space in a path is
        // always escaped, so the split is unique.
        CatchUpRecord::File file{unescaped(value.substr(space + 1), i + 1),
                                 number<std::int64_t>(value.substr(0, space), i + 1)};
        // Paths are compared after unescaping, so two spellings of one path are caught as a
        // duplicate.
        if (!seen.insert(file.path).second)
            damaged(i + 1, "a file listed twice");
        record.files.push_back(std::move(file));
    }
    return record;
}

std::string formatUnsavedMark(std::string_view why) {
    return std::string(kUnsavedLine) + '\n' + "why " + escaped(why) + '\n';
}

std::optional<std::string> unsavedMarkReason(std::string_view bytes) {
    const std::string head = std::string(kUnsavedLine) + "\nwhy ";
    // Empty bytes fail the prefix test first, so back() is never reached on them.
    if (bytes.substr(0, head.size()) != head || bytes.back() != '\n')
        return std::nullopt;
    const std::string_view why = bytes.substr(head.size(), bytes.size() - head.size() - 1);
    if (why.find('\n') != std::string_view::npos)
        return std::nullopt;
    // A broken escape makes the content no mark rather than raising.
    try {
        return unescaped(why, 2);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace quorandel
