// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace quorandel {

// Why a watcher's monitor is not running.
enum class LoadError : std::uint8_t { LE_NONE = 0, LE_DRIVE = 1, LE_PATH = 2, LE_OTHER = 3 };

// One watcher as one row of the watcher list.
struct WatcherRow {
    std::string caption;
    std::string folder;
    std::string command;
    std::string filter;
    bool enabled = false;
    bool newFiles = false;
    bool changedFiles = false;
    LoadError loadErr = LoadError::LE_NONE;
    std::string loadError;
    // What the row says besides its state, such as a value cut at load; empty when nothing.
    std::string loadNotice;
    // The definition file the watcher was listed from: the dispatch and every later write use this
    // file, never one worked out again from the caption (two files can share a caption).
    std::string config;
    // The list control's disabled (greyed) state of the row.
    bool rowDisabled = false;
};

} // namespace quorandel
