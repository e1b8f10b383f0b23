// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>
#include <system_error>

namespace quorandel::platform_linux {

// A system call's errno as the error a port reports.
inline std::error_code errnoCode(int error = errno) {
    return {error, std::generic_category()};
}

} // namespace quorandel::platform_linux
