// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/UiStepQueue.h"
#include "platform/UiThread.h"

#include <QObject>

namespace quorandel {

// The UI-thread hand-over on a Qt event loop: the step queue's protocol, woken by a queued call into this
// object's thread.
class QtUiThread final : public QObject, public platform::UiThread {
public:
    explicit QtUiThread(QObject* parent = nullptr);
    ~QtUiThread() override;

    bool runAndWait(const std::function<void()>& step) override { return queue_.runAndWait(step); }

    // Refuses every later hand-over and releases the waiting ones unrun.
    void shutdown() { queue_.shutdown(); }

private:
    platform::UiStepQueue queue_;
};

} // namespace quorandel
