// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Result.h"

#include <cstdint>
#include <string>

namespace quorandel {

namespace platform {
class FileSync;
}

// The whole content of a file, or why it cannot be read (no_such_file_or_directory when it is missing;
// is_a_directory for a folder; FileReadProblem::NotRegularFile for a pipe, a socket or a device, which
// is never opened, so that no reader waits for a writer).
platform::Result<std::string> readWholeFile(const std::string& path);

// The most readSmallFile reads. A definition or settings file holds a few hundred bytes; a file this
// large is no such file, and reading and parsing it whole would hold up every watcher.
inline constexpr std::uintmax_t kSmallFileLimit = 1024 * 1024;

// readWholeFile for a file that is small by nature; one larger than kSmallFileLimit fails with
// FileReadProblem::TooLarge ("larger than 1 MiB") after reading at most that much.
platform::Result<std::string> readSmallFile(const std::string& path);

// Replaces the file with bytes through a temporary file in the same folder, so readers see either the
// old or the new content, never a mix. A symbolic link stays a link: the file it leads to is replaced.
// A file that its permissions close to writing by this user (or by anyone, for root) is left alone.
// The replacement keeps the file's access rights, and its owner where the system lets this user give
// it. Raises a FileError "Unable to write to <path>: <the system's reason>" and leaves the old file as it
// was when any step fails.
void writeFileAtomically(const std::string& path, const std::string& bytes);

// Overwrites the file where it stands (creating it when missing), without the temporary file that
// writeFileAtomically needs: it works on a full disk (the old content's room is freed first) and in a
// folder closed to writing, but a crash may leave the file cut short. Only for content of which every
// cut form reads as damaged. A pipe or a device under the name is never opened. The content is synced
// where the program installed a FileSync; a failed sync is not reported. Raises a FileError "Unable to
// write to <path>: <the system's reason>".
void writeFileInPlace(const std::string& path, const std::string& bytes);

// What makes the written data durable: the temporary file is synced before the rename, its folder after
// it. The program installs the system's at start-up; without one (nullptr) nothing is synced.
void setFileSync(platform::FileSync* sync);

} // namespace quorandel
