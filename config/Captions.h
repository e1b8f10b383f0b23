// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

namespace quorandel {

inline constexpr const char* kDefinitionSuffix = ".qd.ini";

// The data folder, the caption and ".qd.ini"; no character of the caption is replaced.
std::string captionToFilename(const std::string& caption);

// The name part of the path with every ".qd.ini" (exact case) removed.
std::string filenameToCaption(const std::string& filename);

// The caption stem a new watcher of folder gets: its last name component after one trailing separator
// is dropped (empty for "/"). Raises "Invalid characters in path" for a folder no path can hold.
std::string folderCaptionStem(const std::string& folder);

// The first "<data folder><stem>-<n>.qd.ini", n = 1, 2, …, for which taken answers false. A stem too
// long for the name to fit the system's name limit is cut at a character boundary (never inside a UTF-8
// sequence) until it fits.
std::string nextDefinitionFilename(const std::string& folder,
                                   const std::function<bool(const std::string&)>& taken);

} // namespace quorandel
