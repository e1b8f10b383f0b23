// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config/TextEncoding.h"

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

namespace quorandel {

// An INI file read and written by the Windows private-profile rules: section and key names match
// without regard to (ASCII) case, blanks around names and values are ignored, one pair of matching
// quotes around a value is removed on reading and a value is read with room for 2047 UTF-16 units.
// Writing changes only the line of the key written; every other line, the order, the encoding and the
// line ends stay as they were. Writes collect in memory until save replaces the file at once.
class ProfileFile {
public:
    static constexpr std::size_t kValueCapacity = 2047;

    // Reads the file; a missing or unreadable one reads as empty. A missing one is created by save; an
    // unreadable one is never written (see readError). A profile file is small by nature: one larger than
    // kSmallFileLimit (config/AtomicFile.h) is unreadable, as is a pipe or a device, which is never
    // opened.
    explicit ProfileFile(std::string fileName);
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;
    virtual ~ProfileFile() = default;

    const std::string& path() const { return fileName_; }
    TextEncoding encoding() const { return encoding_; }
    // Why an existing file could not be read (permissions, a folder under the name, …); empty when it
    // was read or does not exist.
    const std::error_code& readError() const { return readError_; }
    // Whether the file was there and read.
    bool found() const { return found_; }

    // Whether the section holds the key, with any value.
    bool hasKey(const std::string& section, const std::string& key) const;
    // cut, when given, tells whether the stored value was longer than kValueCapacity and was cut.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& defaultValue, bool* cut = nullptr) const;
    // Hexadecimal as "0x…" or "$…", else decimal; any other text gives defaultValue.
    int readInteger(const std::string& section, const std::string& key, int defaultValue) const;
    bool readBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // A value holding a line break would split its line into other keys or sections, so it is refused
    // with "Invalid characters in value of <key>" before anything changes.
    virtual void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, int value);
    void writeBool(const std::string& section, const std::string& key, bool value);

    // Replaces the file with the current content, when anything was written. Raises a FileError: "Unable
    // to read <file>: <why>" for a file that could not be read (its content would be lost), "Unable to
    // write to <file>: <why>" when the write fails. A file whose encoding cannot hold a written value is
    // stored as UTF-8 with a byte-order mark.
    void save();

protected:
    void writeRaw(const std::string& section, const std::string& key, const std::string& value);

private:
    struct Line {
        std::string text;
        std::string eol; // "\r\n", "\n", or empty for a last line without one
    };
    struct Position {
        std::size_t sectionLine; // npos when the section is missing
        std::size_t keyLine;     // npos when the key is missing
        std::size_t sectionEnd;  // one past the section's last line
    };

    Position find(const std::string& section, const std::string& key) const;
    const std::string& newLineEnd() const;

    std::string fileName_;
    TextEncoding encoding_ = TextEncoding::Utf8;
    std::vector<Line> lines_;
    std::error_code readError_;
    bool found_ = false;
    // The last byte of a UTF-16 file of an odd size, which no character holds.
    std::string oddLastByte_;
    bool modified_ = false;
};

} // namespace quorandel
