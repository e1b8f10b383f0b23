// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtCommandEnds.h"

#include "platform/linux/Spawner.h"

namespace quorandel {

QtCommandEnds::QtCommandEnds(CommandBound& commands, std::function<void(std::function<void()>)> post)
    : commands_(commands) {
    commands_.setPost(std::move(post));
    platform_linux::Spawner::setObserver(&commands_);
}

QtCommandEnds::~QtCommandEnds() {
    // Waits for an end being reported right now; none arrives afterwards.
    platform_linux::Spawner::setObserver(nullptr);
    commands_.setPost({});
}

} // namespace quorandel
