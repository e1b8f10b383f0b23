// SPDX-License-Identifier: GPL-3.0-or-later
#include "config/ProfileFile.h"

#include "base/Text.h"
#include "config/AtomicFile.h"
#include "config/FileError.h"
#include "config/IniInteger.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quorandel {
namespace {

constexpr auto npos = std::string::npos;

// CR counts as a blank: a file with CR CR LF line ends still reads as intended.
constexpr const char* kBlanks = " \t\r";

// Blanks at both ends go. A line of blanks only, such as the "\r" left over from CR CR LF, becomes
// empty, and callers take that as a blank line.
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == npos)
        return {};
    const auto last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

// The name of a section header line, or nullopt-like false when the line is none.
bool sectionName(const std::string& line, std::string& name) {
    const std::string t = trim(line);
    if (t.empty() || t[0] != '[')
        return false;
    // Any line whose first non-blank is "[" is a header, even without "]": "[abc" and "[abc]x"
    // both give "abc", and the text after "]" is dropped.
    const auto close = t.find(']');
    name = trim(t.substr(1, close == npos ? npos : close - 1));
    return true;
}

// Lines starting ";" are comments. The key ends at the first "=", so "a = b = c" gives key "a" and
// value "b = c". Headers are not excluded here, so callers test sectionName first.
bool keyAndValue(const std::string& line, std::string& key, std::string& value) {
    const std::string t = trim(line);
    if (t.empty() || t[0] == ';')
        return false;
    const auto eq = t.find('=');
    if (eq == npos)
        return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return true;
}

} // namespace

ProfileFile::ProfileFile(std::string fileName) : fileName_(std::move(fileName)) {
    const auto bytes = readSmallFile(fileName_);
    if (!bytes) {
        // A path that names no file is one save creates; any other failure keeps the file from ever
        // being replaced by what little was read.
        const std::error_code error = bytes.error();
        if (error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
            readError_ = error;
        return;
    }
    found_ = true;
    auto decoded = decodeText(*bytes);
    encoding_ = decoded.encoding;
    // Half a UTF-16 unit at the end decodes to nothing; it is kept for writing back all the same.
    if (encoding_ == TextEncoding::Utf16Le && bytes->size() % 2 == 1)
        oddLastByte_ = bytes->back();
    const std::string& text = decoded.text;
    // Each line keeps its own end, so "\r\n" and "\n" are written back as read. "a\nb" gives two
    // lines, the second with an empty end. "a\n" gives one line, because the loop stops when start
    // reaches the size and adds no empty line after it.
    std::size_t start = 0;
    while (start < text.size()) {
        const auto nl = text.find('\n', start);
        if (nl == npos) {
            lines_.push_back({text.substr(start), {}});
            break;
        }
        const bool crlf = nl > start && text[nl - 1] == '\r';
        lines_.push_back({text.substr(start, nl - start - (crlf ? 1 : 0)), crlf ? "\r\n" : "\n"});
        start = nl + 1;
    }
}

// A single pass: the first header matching the section without regard to case opens it, and the
// next header of any name closes it and ends the scan, so a later section of the same name is
// never searched. Only the first matching key line counts. sectionEnd stays at the line count when
// the section runs to the end of the file.
ProfileFile::Position ProfileFile::find(const std::string& section, const std::string& key) const {
    Position pos{npos, npos, lines_.size()};
    const std::string wantedSection = trim(section);
    const std::string wantedKey = trim(key);
    std::string name;
    std::string k;
    std::string v;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (sectionName(lines_[i].text, name)) {
            if (pos.sectionLine != npos) {
                pos.sectionEnd = i;
                break;
            }
            if (equalsIgnoringAsciiCase(name, wantedSection))
                pos.sectionLine = i;
        } else if (pos.sectionLine != npos && pos.keyLine == npos && keyAndValue(lines_[i].text, k, v) &&
                   equalsIgnoringAsciiCase(k, wantedKey)) {
            pos.keyLine = i;
        }
    }
    return pos;
}

bool ProfileFile::hasKey(const std::string& section, const std::string& key) const {
    return find(section, key).keyLine != npos;
}

std::string ProfileFile::readString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, bool* cut) const {
    if (cut)
        *cut = false;
    const Position pos = find(section, key);
    if (pos.keyLine == npos)
        return defaultValue;
    std::string k;
    std::string value;
    keyAndValue(lines_[pos.keyLine].text, k, value);
    // Quotes go only when both ends hold the same one: "x" in double quotes gives x, while a lone
    // quote, or a double quote at one end and a single quote at the other, stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    std::string kept = truncateUtf16(value, kValueCapacity);
    // truncateUtf16 returns a prefix, so a shorter byte length means the value was cut.
    if (cut)
        *cut = kept.size() != value.size();
    return kept;
}

int ProfileFile::readInteger(const std::string& section, const std::string& key, int defaultValue) const {
    // A missing key passes empty text; value_or gives defaultValue whenever parseIniInteger
    // returns nullopt.
    return parseIniInteger(readString(section, key, {})).value_or(defaultValue);
}

bool ProfileFile::readBool(const std::string& section, const std::string& key, bool defaultValue) const {
    // Any non-zero integer is true, e.g. "2" or "0x10"; text that is no integer falls back to
    // defaultValue through readInteger.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void ProfileFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
    writeRaw(section, key, value);
}

void ProfileFile::writeInteger(const std::string& section, const std::string& key, int value) {
    writeString(section, key, std::to_string(value));
}

void ProfileFile::writeBool(const std::string& section, const std::string& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

// The first line that has an end decides, so new lines follow the file's style. An empty file, or
// a single line without an end, gets "\n".
const std::string& ProfileFile::newLineEnd() const {
    static const std::string lf = "\n";
    for (const Line& line : lines_)
        if (!line.eol.empty())
            return line.eol;
    return lf;
}

void ProfileFile::writeRaw(const std::string& section, const std::string& key, const std::string& value) {
    // The check comes before modified_ and before any edit, so a refused value leaves the profile
    // unchanged.
    if (value.find_first_of("\r\n") != npos)
        throw std::runtime_error("Invalid characters in value of " + key);
    // Copied rather than held by reference, because the reference may point into lines_, which the
    // insert below can reallocate.
    const std::string eol = newLineEnd();
    const Position pos = find(section, key);
    modified_ = true;
    if (pos.keyLine != npos) {
        // Only the value changes: the key's spelling and the blanks around the value stay.
        std::string& line = lines_[pos.keyLine].text;
        const auto eq = line.find('=');
        // Example: "Key = old  " keeps "Key = " and the trailing blanks, giving "Key = new  ".
        // With no value, as in "Key =" or "Key =  ", the start falls at the line end and max keeps
        // the range empty, so the value is appended there.
        auto valueStart = line.find_first_not_of(kBlanks, eq + 1);
        if (valueStart == npos)
            valueStart = line.size();
        const auto valueEnd = std::max(valueStart, line.find_last_not_of(kBlanks) + 1);
        line.replace(valueStart, valueEnd - valueStart, value);
        return;
    }
    std::vector<Line> added;
    std::size_t at;
    if (pos.sectionLine != npos) {
        // After the section's last non-blank line, so blank lines before the next section stay there.
        at = pos.sectionEnd;
        while (at > pos.sectionLine + 1 && trim(lines_[at - 1].text).empty())
            --at;
    } else {
        // A missing section is appended at the end of the file, with the section and key names
        // exactly as given, untrimmed.
        at = lines_.size();
        added.push_back({"[" + section + "]", eol});
    }
    added.push_back({key + "=" + value, eol});
    // A last line without an end gets one; otherwise "a=1" at the end of the file would run into
    // the inserted line.
    if (at > 0 && lines_[at - 1].eol.empty())
        lines_[at - 1].eol = eol;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
}

void ProfileFile::save() {
    // When nothing was written there is no write at all, even for an unreadable file.
    if (!modified_)
        return;
    if (readError_)
        throw unreadableFile(fileName_, readError_);
    std::string text;
    for (const Line& line : lines_)
        text += line.text + line.eol;
    auto bytes = encodeText(text, encoding_);
    TextEncoding encoding = encoding_;
    // encodeText for Utf8Bom always returns a value, so it serves as the fallback when the file's
    // own encoding cannot hold the text.
    if (!bytes) {
        encoding = TextEncoding::Utf8Bom;
        bytes = encodeText(text, encoding);
    }
    // The kept odd byte goes back only when the file stays UTF-16.
    if (encoding == TextEncoding::Utf16Le)
        *bytes += oddLastByte_;
    writeFileAtomically(fileName_, *bytes);
    // The encoding and the flag change only after the write succeeds, so a failed save leaves the
    // writes pending for another save.
    encoding_ = encoding;
    modified_ = false;
}

} // namespace quorandel
