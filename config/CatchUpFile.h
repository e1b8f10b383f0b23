// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorandel {

// What a watcher knew of its folder when it last saved: the watcher it belongs to (folder, mask, which
// events) and the files of its snapshot with their last-write times.
struct CatchUpRecord {
    struct File {
        std::string path;
        std::int64_t lastWrite = 0;
        bool operator==(const File&) const = default;
    };
    std::string folder;
    std::string mask;
    bool newFiles = false;
    bool changedFiles = false;
    std::vector<File> files;
    bool operator==(const CatchUpRecord&) const = default;
};

// The state file of a definition file: beside it, under a name that is no definition's.
std::string catchUpFilePath(const std::string& definitionFile);

// The record as the state file holds it: a version line, one line per item with every byte outside
// printable ASCII (and blank and "%") written as %HH, so any path survives, and an end line with the
// number of files and a checksum of everything before it.
std::string formatCatchUpRecord(const CatchUpRecord& record);

// Reads what formatCatchUpRecord wrote. A file cut short, changed or of another version raises a
// std::runtime_error saying what is wrong with it.
CatchUpRecord parseCatchUpRecord(std::string_view bytes);

// What a state file holds once a save of it failed: no files, only that mark and why the save failed
// (the system's reason, "No space left on device"), so that the next start trusts no older state and can
// say why. Every part of it that a crash could leave also reads as no state (parseCatchUpRecord raises).
std::string formatUnsavedMark(std::string_view why);
// The reason of a state file that formatUnsavedMark wrote; none for any other content.
std::optional<std::string> unsavedMarkReason(std::string_view bytes);

} // namespace quorandel
