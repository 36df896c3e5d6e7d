#pragma once

#include <QFuture>
#include <QString>

#include <functional>

namespace orvanta {

// The seams of a later synchronisation layer. Nothing here stores, sends or polls anything:
// the selling features notify the queue after each money-moving write, and with
// synchronisation switched off (always, in this system) the call completes at once.

enum class SyncPriority { low, normal, high, critical };

enum class SyncWorkerStatus { stopped, running, paused };

class SyncQueue {
 public:
  // `isSyncEnabled` is asked before each record is queued.
  explicit SyncQueue(std::function<bool()> isSyncEnabled) : isSyncEnabled_(std::move(isSyncEnabled)) {}

  QFuture<void> queueRecord(SyncPriority priority, const QString& recordId, const QString& tableName);
  [[nodiscard]] int queuedCount() const { return queuedCount_; }

 private:
  std::function<bool()> isSyncEnabled_;
  int queuedCount_ = 0;
};

// Created stopped; nothing starts it.
class BackgroundSyncWorker {
 public:
  [[nodiscard]] SyncWorkerStatus status() const { return SyncWorkerStatus::stopped; }
};

class ConnectivityMonitor {};
class ConflictResolver {};
class SyncConfig {};

}  // namespace orvanta
