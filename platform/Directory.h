#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorandel::platform {

inline constexpr std::int64_t kTimeNotRead = INT64_MIN;

struct DirectoryEntry {
    std::string name;
    bool directory = false;       // a symbolic link to a directory counts as one
    std::int64_t lastWriteNs = 0; // last-write time, nanoseconds since 1970 (UTC); 0 when not asked for
};

class DirectoryError : public std::runtime_error {
public:
    enum class Kind { NotFound, TooLong, Other };
    DirectoryError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class Directory {
public:
    Directory() = default;
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    virtual ~Directory() = default;

    // The entries of folder in the order the file system returns them, "." and ".." left out, hidden ones
    // included. Only names that wanted accepts are kept (it is asked before anything else is read about an
    // entry). Last-write times are read only when withTimes is set. An entry that vanishes while it is
    // listed is left out. Throws DirectoryError.
    // With timeWanted given, only the entries it accepts have their time read; the others keep
    // kTimeNotRead (reading times is what a large folder's listing spends its time on).
    virtual std::vector<DirectoryEntry>
    list(const std::string& folder, const std::function<bool(std::string_view name)>& wanted, bool withTimes,
         const std::function<bool(std::string_view name)>& timeWanted = {}) = 0;
    // The path with every symbolic link, "." and ".." resolved; none when it cannot be resolved.
    virtual std::optional<std::string> finalPath(const std::string& path) = 0;
    // Whether path names an existing directory (following symbolic links).
    virtual bool isDirectory(const std::string& path) = 0;
};

} // namespace quorandel::platform
