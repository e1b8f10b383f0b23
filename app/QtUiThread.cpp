#include "app/QtUiThread.h"

#include <QMetaObject>
#include <QThread>
#include <exception>

namespace quorandel {

struct QtUiThread::Job {
    const std::function<void()>* step;
    bool done = false;
    bool ran = false;
    std::exception_ptr error;
};

QtUiThread::QtUiThread(QObject* parent) : QObject(parent) {}

QtUiThread::~QtUiThread() {
    shutdown();
}

bool QtUiThread::runAndWait(const std::function<void()>& step) {
    if (QThread::currentThread() == thread()) {
        step();
        return true;
    }
    auto job = std::make_shared<Job>();
    job->step = &step;
    std::unique_lock lock(mutex_);
    if (shutDown_)
        return false;
    pending_.push_back(job);
    QMetaObject::invokeMethod(this, &QtUiThread::runPending, Qt::QueuedConnection);
    finished_.wait(lock, [&] { return job->done; });
    if (job->error)
        std::rethrow_exception(job->error);
    return job->ran;
}

void QtUiThread::setHeld(bool held) {
    std::lock_guard lock(mutex_);
    held_ = held;
    if (!held_ && !pending_.empty())
        QMetaObject::invokeMethod(this, &QtUiThread::runPending, Qt::QueuedConnection);
}

void QtUiThread::runPending() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard lock(mutex_);
            if (held_ || shutDown_ || pending_.empty())
                return;
            job = pending_.front();
            pending_.pop_front();
        }
        try {
            (*job->step)();
        } catch (...) {
            job->error = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        job->ran = true;
        job->done = true;
        finished_.notify_all();
    }
}

void QtUiThread::shutdown() {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    for (auto& job : pending_)
        job->done = true;
    pending_.clear();
    finished_.notify_all();
}

} // namespace quorandel
