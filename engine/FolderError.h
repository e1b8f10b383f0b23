// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace quorandel {

// A folder that could not be watched or listed: the text its watcher's row shows, and the system's code,
// from which the owner tells a missing folder from a refused watch without looking at the disk again.
class FolderError : public std::runtime_error {
public:
    FolderError(const std::string& text, std::error_code code) : std::runtime_error(text), code_(code) {}

    const std::error_code& code() const noexcept { return code_; }

private:
    std::error_code code_;
};

} // namespace quorandel
