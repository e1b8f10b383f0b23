// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorandel::platform_win32 {

// True when folder lies on a share (a UNC path) or on a drive mapped to one: its change notifications
// show only the changes made through this machine. False when it cannot be told.
bool isNetworkFolder(const std::string& folder);

} // namespace quorandel::platform_win32
