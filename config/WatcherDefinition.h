// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <system_error>
#include <vector>

namespace quorandel {

// One watcher's definition as stored in its ".qd.ini" file: the loader and writer every part of the
// program goes through. Each user (editor, registry, dispatch) keeps an instance of its own, so a
// background load never touches what the editor holds.
class WatcherDefinition {
public:
    // Event kinds (cbxEvent) and run modes (cbxAction); any other index means none is selected, and a
    // watcher with none selected does not start (notStartedReason).
    static constexpr int kNone = -1;
    static constexpr int kEventNew = 0;
    static constexpr int kEventChanged = 1;
    static constexpr int kEventNewOrChanged = 2;
    static constexpr int kActionEachFile = 0;
    static constexpr int kActionAllFiles = 1;

    // Sets filename to datafile. An empty name makes a new watcher (enabled) and reads nothing;
    // otherwise every value comes from the file, and a missing file or a key missing or empty gives the
    // value of a new, never-loaded definition (empty folder and command, mask "*.*", the first event and
    // run mode, enabled), whatever was held before. A cbxEvent or cbxAction that is not one of the list's
    // indexes (7, -1, "abc") selects none. A file that cannot be read (see readError) reads as missing.
    void load(const std::string& datafile);
    // The text keys whose stored value was longer than ProfileFile::kValueCapacity and came back cut
    // by the last load of a file.
    const std::vector<std::string>& cutKeys() const { return cutKeys_; }
    // Why the last load of a file could not read it: the system's reason, or a FileReadProblem (larger
    // than 1 MiB, not a regular file); a symbolic link to nothing is no_such_file_or_directory. Empty
    // when it was read or does not exist.
    const std::error_code& readError() const { return readError_; }
    // The keys without which the definition cannot run: an empty or blank folder or command.
    std::vector<std::string> missingKeys() const;
    // Why the command line cannot be split into words, in the splitter's words ("Unmatched double quote
    // in command line"); empty when it can, and for a blank or a verb command, which are not split.
    std::string commandSplitError() const;
    // Why the watcher loaded cannot start whatever its folder: "Unable to read <file>: <why>", or each
    // fault of its values, joined by "; " and followed by " in <file>": "Not started: txtFolder and
    // txtCommand missing or empty", "cbxEvent must be 0, 1 or 2 (found 7)", "cbxAction must be 0 or 1
    // (found abc)", "txtCommand cannot be split into words (Unmatched double quote in command line)".
    // Empty when nothing in the definition itself stands in the way.
    std::string notStartedReason() const;
    // Writes the definition held into file; raises "Unable to write to <file>". filename is unchanged.
    void save(const std::string& file) const;
    // Saves an edit and returns the file written: the watcher's own file unless its folder changed, else
    // the next free "<last folder name>-<n>.qd.ini". A file given up for a new name is removed only
    // after the new one is written; on failure nothing changes, on disk or here. Afterwards filename
    // and originalFolder name the file written, so saving again rewrites that file. After a load that
    // could not read its file, raises "Unable to read <file>: <why>" and writes or removes nothing.
    std::string saveEdit();
    // A copy of the watcher in datafile under the next free caption of its folder; returns its file.
    // Raises "Unable to read <datafile>: <why>" for a file it cannot read, writing nothing.
    std::string duplicate(const std::string& datafile);

    bool enabled() const { return enabled_; }
    // Rewrites the "enabled" line of the file named by filename at once, and nothing else of it: every
    // other byte (encoding, line ends, comments, values of any length) stays. Raises a FileError for a
    // file it cannot read or write, leaving the file and the flag held as they were.
    void setEnabledAndSave(bool enabled);

    const std::string& folder() const { return folder_; }
    // The mask, with "*" put before a bare extension such as ".txt".
    std::string matchMask() const;
    const std::string& command() const { return command_; }
    bool watchesNewFiles() const { return eventIndex_ == kEventNew || eventIndex_ == kEventNewOrChanged; }
    bool watchesChangedFiles() const {
        return eventIndex_ == kEventChanged || eventIndex_ == kEventNewOrChanged;
    }
    bool runsOnceForAll() const { return runModeIndex_ == kActionAllFiles && !isVerbCommand(); }
    // A shell verb command "Explorer: (verb)"; the prefix is compared without regard to case.
    bool isVerbCommand() const;
    // The verb of a verb command: the command without its first 11 and its last character.
    std::string verb() const;

    // The values as the editor shows them (the mask without the added "*", the indexes as stored).
    const std::string& mask() const { return mask_; }
    int eventIndex() const { return eventIndex_; }
    int runModeIndex() const { return runModeIndex_; }
    void setFolder(const std::string& folder) { folder_ = folder; }
    void setMask(const std::string& mask) { mask_ = mask; }
    // An index outside the list selects nothing (kNone).
    void setEventIndex(int index);
    void setRunModeIndex(int index);
    void setCommand(const std::string& command) { command_ = command; }

    const std::string& filename() const { return filename_; }
    const std::string& originalFolder() const { return originalFolder_; }

private:
    std::string folder_;
    std::string mask_ = "*.*";
    int eventIndex_ = kEventNew;
    int runModeIndex_ = kActionEachFile;
    // The stored text of an index that selects nothing; empty while one is selected.
    std::string eventFound_;
    std::string runModeFound_;
    std::string command_;
    bool enabled_ = true;
    std::string filename_;
    std::string originalFolder_;
    std::vector<std::string> cutKeys_;
    std::error_code readError_;
};

} // namespace quorandel
