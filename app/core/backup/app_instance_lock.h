#pragma once

#include <QFuture>
#include <QString>

#include <chrono>
#include <memory>

namespace orvanta {

// One process per data folder: an exclusive advisory lock (flock) on "orvanta.instance.lock".
// The lock belongs to the open file, not to the file's existence, so a file left by a crashed
// process blocks nothing; the operating system drops it when the process ends, normally or not.
// The descriptor is close-on-exec: a program this process starts (the relaunch after a restore)
// must not inherit the lock it is about to wait for.
class AppInstanceLock {
 public:
  static constexpr auto kRetryInterval = std::chrono::milliseconds(250);
  static QString fileName() { return QStringLiteral("orvanta.instance.lock"); }

  // Creates `folder` when missing, opens the lock file (emptied) and tries the lock: once for a
  // zero time-out, else again every 250 ms until `timeout` has passed. Answers the lock, kept for
  // the process, or null when another process holds it. A second call while this process holds
  // or is waiting for the lock answers null at once. A folder or file that cannot be made fails
  // the future. Retries run on timers of the calling thread, which must run an event loop.
  static QFuture<std::shared_ptr<AppInstanceLock>> acquire(const QString& folder, std::chrono::milliseconds timeout);

  // Drops the process's lock so a test can take it again.
  static void releaseForTesting();

  ~AppInstanceLock();
  AppInstanceLock(const AppInstanceLock&) = delete;
  AppInstanceLock& operator=(const AppInstanceLock&) = delete;

  [[nodiscard]] const QString& path() const { return path_; }

 private:
  AppInstanceLock(int handle, QString path) : handle_(handle), path_(std::move(path)) {}

  int handle_;
  QString path_;
};

}  // namespace orvanta
