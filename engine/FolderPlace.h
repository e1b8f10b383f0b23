// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace quorandel {

// Where a watched folder lies: the file system it was armed on and the folder its path led to. Two
// places are the same set of files exactly when their keys are equal, whichever monitor asks, so a
// snapshot taken in one place is never compared with another: a disk mounted over the folder and a
// link pointed at another folder both give a new key, and coming back gives the old key again. A
// folder deleted and made again at the same path is the same place. Never 0.
std::uint64_t folderPlace(std::uint64_t fileSystem, const std::string& finalPath);

} // namespace quorandel
