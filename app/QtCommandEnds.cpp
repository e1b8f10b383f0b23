#include "app/QtCommandEnds.h"

#include "platform/linux/Spawner.h"

#include <QMetaObject>

namespace quorandel {

QtCommandEnds::QtCommandEnds(CommandBound& commands) : commands_(commands) {
    commands_.setPost([this](std::function<void()> step) {
        QMetaObject::invokeMethod(&context_, std::move(step), Qt::QueuedConnection);
    });
    platform_linux::Spawner::setObserver(&commands_);
}

QtCommandEnds::~QtCommandEnds() {
    // Waits for an end being reported right now; none arrives afterwards.
    platform_linux::Spawner::setObserver(nullptr);
    commands_.setPost({});
}

} // namespace quorandel
