// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorandel::platform_win32 {

// The system's own text for an error code (FormatMessageW, in the user's language), without the full
// stop and line break it ends with; "error <code>" when the system has none.
std::string systemMessage(unsigned long code);

} // namespace quorandel::platform_win32
