// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Directory.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorandel {

struct ListedFile {
    std::string path;           // the folder joined with the name by exactly one separator
    std::int64_t lastWrite = 0; // nanoseconds since 1970; 0 when times were not asked for
};

// The files (not directories) of folder whose names match mask, in the order the file system lists them.
// Checks the mask, then the folder, before reading anything, and raises the listing's error texts.
// With timeWanted given, only the names it accepts have their time read; the others carry
// platform::kTimeNotRead.
std::vector<ListedFile> listMatchingFiles(platform::Directory& directory, const std::string& folder,
                                          const std::string& mask, bool withTimes,
                                          const std::function<bool(std::string_view name)>& timeWanted = {});

} // namespace quorandel
