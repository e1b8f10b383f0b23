#pragma once

#include <optional>
#include <string>

namespace quorandel {

namespace platform {
class FileSync;
}

// The whole content of a file; nullopt when it is missing or cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

// Replaces the file with bytes through a temporary file in the same folder, so readers see either the
// old or the new content, never a mix. A symbolic link stays a link: the file it leads to is replaced.
// A file that its permissions close to writing by this user is left alone. Raises "Unable to write to
// <path>" and leaves the old file as it was when any step fails.
void writeFileAtomically(const std::string& path, const std::string& bytes);

// What makes the written data durable: the temporary file is synced before the rename, its folder after
// it. The program installs the system's at start-up; without one (nullptr) nothing is synced.
void setFileSync(platform::FileSync* sync);

} // namespace quorandel
