// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorandel::platform {

// Tells whether a file's writer is still at work, so a command does not see it half written.
class FileLocks {
public:
    FileLocks() = default;
    FileLocks(const FileLocks&) = delete;
    FileLocks& operator=(const FileLocks&) = delete;
    virtual ~FileLocks() = default;

    // True while the file cannot be opened for reading, is locked by another process, or is open for
    // writing elsewhere.
    virtual bool isLocked(const std::string& path) = 0;
    // False once the file is gone (a dangling link counts as gone).
    virtual bool exists(const std::string& path) = 0;

    // What a writer at work changes: the size and the last-write time. Equal stamps mean no change seen;
    // a system that cannot tell gives the same stamp every time.
    struct Stamp {
        long long size = -1;
        long long writeTimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };
    virtual Stamp stamp(const std::string& /*path*/) { return {}; }

    // Who holds a file, seen in one look.
    struct Hold {
        enum class Kind {
            Free,       // nothing holds it
            Gone,       // it is not there any more
            Writer,     // a process this system can see has it open for writing: it is not finished
            Locked,     // it is locked, or shared with no reader; whether a writer is at work is not known
            Unreadable, // it may not be opened for reading at all: no holder's letting go will change that
        };
        Kind kind = Kind::Free;
        // For a writer: "scanimage, pid 4711", or empty when the process is not known.
        std::string holder = {};
    };
    // nameWriter: find the writer's process for holder, which may cost a look at every process. Systems
    // that cannot see writers report every hold as Locked.
    virtual Hold hold(const std::string& path, bool /*nameWriter*/) {
        if (!isLocked(path))
            return {};
        return {exists(path) ? Hold::Kind::Locked : Hold::Kind::Gone};
    }
};

} // namespace quorandel::platform
