// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/ArmError.h"

namespace quorandel {

// Turns an error from arming a watch into text for the user: "too many files open" and "no space
// on device" name the inotify limit to raise, while any other error gives the system's own
// message.
std::string armErrorText(const std::error_code& error) {
    if (error == std::errc::too_many_files_open)
        return "this user has too many folder watchers; raise the limit fs.inotify.max_user_instances";
    if (error == std::errc::no_space_on_device)
        return "this user watches too many folders; raise the limit fs.inotify.max_user_watches";
    return error.message();
}

} // namespace quorandel
