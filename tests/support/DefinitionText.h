// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quorandel::testing {

// The text of a watcher's definition file as a user would write it by hand.
inline std::string definitionText(const std::string& folder, const std::string& mask, int event, int action,
                                  const std::string& command, bool enabled = true) {
    return "[FolderInfo]\ntxtFolder=" + folder + "\ncbxType=" + mask +
           "\n[Event]\ncbxEvent=" + std::to_string(event) +
           "\n[Action]\ncbxAction=" + std::to_string(action) + "\ntxtCommand=" + command +
           "\n[Misc]\nenabled=" + (enabled ? "1" : "0") + "\n";
}

} // namespace quorandel::testing
