#pragma once

#include <optional>
#include <string>

namespace quorandel {

// The whole content of a file; nullopt when it is missing or cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

// Replaces the file with bytes through a temporary file in the same folder, so readers see either the
// old or the new content, never a mix. Raises "Unable to write to <path>" and leaves the old file as it
// was when any step fails.
void writeFileAtomically(const std::string& path, const std::string& bytes);

} // namespace quorandel
