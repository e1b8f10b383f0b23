// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtTimer.h"

#include <climits>

namespace quorandel {

QtTimer::QtTimer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (onTimer_)
            onTimer_();
    });
}

void QtTimer::setInterval(long long milliseconds) {
    interval_ = milliseconds;
    apply();
}

void QtTimer::setEnabled(bool enabled) {
    enabled_ = enabled;
    apply();
}

void QtTimer::apply() {
    // A negative interval stands for a huge unsigned one, and QTimer tops out at INT_MAX ms (24 days):
    // such a timer stays enabled but never fires in practice.
    timer_.stop();
    if (!enabled_ || interval_ < 0 || interval_ > INT_MAX)
        return;
    timer_.setInterval(static_cast<int>(interval_));
    timer_.start();
}

} // namespace quorandel
