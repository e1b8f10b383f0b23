#pragma once

#include "platform/UiThread.h"

#include <QObject>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace quorandel {

// The UI-thread hand-over on a Qt event loop. Steps handed over while the host is held (a dispatch is
// running and a nested loop is serving events) wait, with their notifier blocked, until it is released.
class QtUiThread final : public QObject, public platform::UiThread {
public:
    explicit QtUiThread(QObject* parent = nullptr);
    ~QtUiThread() override;

    bool runAndWait(const std::function<void()>& step) override;

    void setHeld(bool held);
    // Refuses every later hand-over and releases the waiting ones unrun.
    void shutdown();

private:
    struct Job;
    void runPending();

    std::mutex mutex_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<Job>> pending_;
    bool shutDown_ = false;
    bool held_ = false;
};

} // namespace quorandel
