#pragma once

#include <cstdint>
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

} // namespace quorandel
