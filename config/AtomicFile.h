#pragma once

#include "platform/Result.h"

#include <string>

namespace quorandel {

namespace platform {
class FileSync;
}

// The whole content of a file, or why it cannot be read (no_such_file_or_directory when it is missing;
// a folder, a pipe or a device is no file to read).
platform::Result<std::string> readWholeFile(const std::string& path);

// Replaces the file with bytes through a temporary file in the same folder, so readers see either the
// old or the new content, never a mix. A symbolic link stays a link: the file it leads to is replaced.
// A file that its permissions close to writing by this user (or by anyone, for root) is left alone.
// The replacement keeps the file's access rights, and its owner where the system lets this user give
// it. Raises a FileError "Unable to write to <path>: <the system's reason>" and leaves the old file as it
// was when any step fails.
void writeFileAtomically(const std::string& path, const std::string& bytes);

// What makes the written data durable: the temporary file is synced before the rename, its folder after
// it. The program installs the system's at start-up; without one (nullptr) nothing is synced.
void setFileSync(platform::FileSync* sync);

} // namespace quorandel
