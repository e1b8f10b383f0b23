#pragma once

#include "pipeline/CommandBound.h"

#include <QObject>

namespace quorandel {

// Connects the dispatch's commands to the processes they start: every start and end the spawner sees
// reaches commands, the ends on the Qt thread. While it exists the bound applies and failures are
// logged; ends still on their way when it goes are dropped.
class QtCommandEnds final {
public:
    explicit QtCommandEnds(CommandBound& commands);
    ~QtCommandEnds();
    QtCommandEnds(const QtCommandEnds&) = delete;
    QtCommandEnds& operator=(const QtCommandEnds&) = delete;

private:
    CommandBound& commands_;
    QObject context_;
};

} // namespace quorandel
