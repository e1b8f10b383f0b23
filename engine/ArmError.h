// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <system_error>

namespace quorandel {

// What the user is told about a watch that could not be armed: names the system limit for a refusal by
// one (see platform::refusedByLimit), else the system's text.
std::string armErrorText(const std::error_code& error);

} // namespace quorandel
