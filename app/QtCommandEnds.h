// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "pipeline/CommandBound.h"

#include <functional>

namespace quorandel {

// Connects the dispatch's commands to the processes they start: every start and end the spawner sees
// reaches commands, and what they report reaches the Qt thread through post. While it exists the bound
// applies and failures are logged.
class QtCommandEnds final {
public:
    QtCommandEnds(CommandBound& commands, std::function<void(std::function<void()>)> post);
    ~QtCommandEnds();
    QtCommandEnds(const QtCommandEnds&) = delete;
    QtCommandEnds& operator=(const QtCommandEnds&) = delete;

private:
    CommandBound& commands_;
};

} // namespace quorandel
