// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/LogSeverity.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace quorandel {

// One entry as observers see it.
struct LogEntry {
    const std::string& text;    // time, separator, message; whole, where the stored entry may be cut
    const std::string& message; // the message alone, one line
    LogSeverity severity;
};

// The program's diagnostic log: the newest entries in memory, saved to a file only on request.
// One object, owned by the program and passed to whoever logs; UI thread only.
class DiagnosticLog {
public:
    static constexpr std::size_t MaxEntries = 20000;
    // The memory the entries may take together: the oldest go first. A batch command line of thousands of
    // files is one entry.
    static constexpr std::size_t MaxBytes = 8 * 1024 * 1024;
    // An entry longer than this is kept cut, with a note of how much was cut.
    static constexpr std::size_t MaxEntryBytes = 8 * 1024;

    // Observers see each new entry whole (time, separator, message), also one that is kept cut.
    using Observer = std::function<void(const std::string& entry)>;
    // Observers that also need the message without its time, and the entry's severity.
    using EntryObserver = std::function<void(const LogEntry& entry)>;
    using ObserverId = std::size_t;
    // Gives the current local time as the entry's time piece.
    using TimeText = std::function<std::string()>;

    // timeText defaults to the local time in the user's long time format.
    explicit DiagnosticLog(TimeText timeText = {});
    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;

    // Each entry is one line: see oneLine.
    // includeLastError appends " : " and the text of errno as it was when the call began.
    void add(const std::string& s, bool includeLastError = false);
    // Appends " : " and the text of the given error.
    void add(const std::string& s, const std::error_code& lastError);
    // An entry of the given severity; the others are Info.
    void add(LogSeverity severity, const std::string& s);

    // Newest first.
    const std::deque<std::string>& entries() const { return entries_; }
    // What the entries take together.
    std::size_t bytes() const { return bytes_; }

    // Appends every entry, newest first, each followed by CR LF.
    void appendText(std::string& out) const;
    std::string text() const;

    // Writes the log as UTF-16LE with byte-order mark to fileName inside the data folder, first moving
    // an existing file of that name aside to the first free fileName + ".bak" + n. Raises
    // std::runtime_error when the file cannot be written; the entries stay as they were.
    void saveTo(const std::string& fileName) const;

    void setDataFolder(std::string folder) { dataFolder_ = std::move(folder); }
    const std::string& dataFolder() const { return dataFolder_; }

    // Entries made while no log window exists carry ":(x) " instead of ": ".
    void setWindowExists(bool exists) { windowExists_ = exists; }

    ObserverId addObserver(Observer observer);
    ObserverId addObserver(EntryObserver observer);
    void removeObserver(ObserverId id);

private:
    void append(const std::string& s, LogSeverity severity = LogSeverity::Info);

    TimeText timeText_;
    std::deque<std::string> entries_;
    std::size_t bytes_ = 0;
    std::string dataFolder_;
    bool windowExists_ = false;
    std::vector<std::pair<ObserverId, EntryObserver>> observers_;
    ObserverId nextObserverId_ = 1;
};

// The local time without date in the user's long time format.
std::string localLongTime();

// The text as one line: control characters (C0, DEL, C1) and the Unicode line and paragraph separators
// are written as escapes (\n, \r, \t, \xNN, \uNNNN), so inserted text such as a file name cannot start
// a line of its own; so is each byte that is not part of valid UTF-8 (\xNN). Everything else, backslashes
// included, stays as it is.
std::string oneLine(const std::string& text);

// UTF-8 to UTF-16LE bytes; each byte that is not part of valid UTF-8 becomes U+FFFD.
std::string utf16LeFromUtf8(const std::string& text);

} // namespace quorandel
