// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileSync.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace quorandel::testing {

// Writes that fail the way a full disk makes them fail where the write itself got through: at the sync
// of the new copy (network file systems report it there). Replacing and the folder's sync work.
struct FullDiskSync final : platform::FileSync {
    platform::Result<void> syncFile(const std::string&) override {
        return std::make_error_code(std::errc::no_space_on_device);
    }
    platform::Result<void> replace(const std::string& from, const std::string& to) override {
        std::error_code error;
        std::filesystem::rename(from, to, error);
        if (error)
            return error;
        return {};
    }
    platform::Result<void> syncFolder(const std::string&) override { return {}; }
};

} // namespace quorandel::testing
