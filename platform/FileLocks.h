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
};

} // namespace quorandel::platform
