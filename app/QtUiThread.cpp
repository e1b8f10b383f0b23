// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/QtUiThread.h"

#include <QMetaObject>

namespace quorandel {

// The queue's wake-up posts runPending into this object's thread, so queued steps run there, not
// on the caller's thread.
QtUiThread::QtUiThread(QObject* parent)
    : QObject(parent), queue_([this] {
          QMetaObject::invokeMethod(
              this, [this] { queue_.runPending(); }, Qt::QueuedConnection);
      }) {}

QtUiThread::~QtUiThread() {
    shutdown();
}

} // namespace quorandel
