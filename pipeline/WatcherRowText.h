// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/WatcherRow.h"

#include <string>

namespace quorandel {

// What the watcher list shows of a row, worked out from its record alone.

// The add row carries a caption only; every watcher row names its definition file.
inline bool isAddRow(const WatcherRow& rule) {
    return rule.config.empty();
}

// The row's text: the caption for the add row; for a watcher three lines joined by CR LF, the first
// ending in " (disabled)" and/or "  (ERROR)".
std::string describeWatcher(const WatcherRow& rule);

// The folder, with the error message of a failed start and any load notice above it; nothing for the
// add row.
std::string watcherHint(const WatcherRow& rule);

// The mark drawn after the caption: "   [DRIVE OFFLINE]", "   [PATH NOT FOUND]", "   [ERROR]",
// "   [disabled]", or nothing.
std::string watcherCaptionMark(const WatcherRow& rule);

// A disabled watcher that has no error draws its caption line in the secondary colour.
inline bool ruleCaptionGreyed(const WatcherRow& rule) {
    return rule.loadErr == LoadError::LE_NONE && !rule.enabled;
}

// The mask followed by " (new)" and " (changed)" for the events that count.
std::string watcherFilesText(const WatcherRow& rule);

// The row's picture: 0 folder with a green eye, 1 plus sign (add row), 3 folder with a red eye.
int watcherImageIndex(const WatcherRow& rule);

} // namespace quorandel
