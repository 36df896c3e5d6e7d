#include "core/services/sync_queue.h"

namespace orvanta {

QFuture<void> SyncQueue::queueRecord(SyncPriority /*priority*/, const QString& /*recordId*/,
                                     const QString& /*tableName*/) {
  if (isSyncEnabled_ && isSyncEnabled_()) {
    // No transport exists yet; a record is only counted.
    ++queuedCount_;
  }
  return QtFuture::makeReadyFuture();
}

}  // namespace orvanta
