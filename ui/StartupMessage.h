// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace quorandel::ui {

using StartupMessageFields = std::vector<std::pair<std::string, std::string>>;

// A startup-notification message: "new: ID=… NAME=…", the keys in the order given. A value that is
// empty or holds a blank, a double quote or a backslash is put in double quotes, its quotes and
// backslashes escaped with a backslash, so that it reads back as one value.
std::string startupMessage(const std::string& type, const StartupMessageFields& fields);

// The message as the data of its 8-bit ClientMessages: 20 bytes each, ending with a NUL byte and padded
// with NULs. The first goes as _NET_STARTUP_INFO_BEGIN, the rest as _NET_STARTUP_INFO.
std::vector<std::array<char, 20>> startupMessagePieces(const std::string& message);

} // namespace quorandel::ui
