// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace quorandel {

// A file a hand-over found: new (not in the snapshot) or changed (its last-write time moved).
struct ReportedFile {
    std::string path;
    bool isNew = true;
    bool operator==(const ReportedFile&) const = default;
};

// What the change queue reads of a monitor that reported: its watcher's name, which events it counts,
// the files it found and the reset that takes them in. The queue needs no more, so it can be driven from
// a table without folders or threads.
class ChangeSource {
public:
    ChangeSource() = default;
    ChangeSource(const ChangeSource&) = delete;
    ChangeSource& operator=(const ChangeSource&) = delete;
    virtual ~ChangeSource() = default;

    virtual const std::string& name() const = 0;
    virtual bool watchingNewFiles() const = 0;
    virtual bool watchingAttributes() const = 0;
    // The files found since the last reset, in listing order; asked only for the events counted, during
    // the monitor's report.
    virtual std::vector<std::string> collectNewFiles() = 0;
    virtual std::vector<std::string> collectChangedFiles() = 0;
    // Both lists in one, in the order the files arrived; changed files only when they are watched. This
    // default knows no order between the two and puts the new files first.
    virtual std::vector<ReportedFile> collectReportedFiles() {
        std::vector<ReportedFile> files;
        for (auto& path : collectNewFiles())
            files.push_back({std::move(path), true});
        if (watchingAttributes())
            for (auto& path : collectChangedFiles())
                files.push_back({std::move(path), false});
        return files;
    }
    // Takes the files found into the snapshot, so the next report starts from here; files not taken are
    // reported again.
    virtual void resetFileLists() = 0;
};

} // namespace quorandel
