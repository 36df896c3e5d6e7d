/*
 * Takes the exclusive flock on a data folder's lock file and hands it out through a future. One
 * process-wide record keeps the held lock and a flag for a pending wait, and acquire() looks at
 * both before it touches the file. When the first try fails and time is allowed, a repeating timer
 * tries the same descriptor again until it gets the lock or the time has run out.
 */
#include "core/backup/app_instance_lock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPromise>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace orvanta {

namespace {

struct ProcessLock {
  std::shared_ptr<AppInstanceLock> held;
  bool acquiring = false;
};

ProcessLock& processLock() {
  static ProcessLock lock;
  return lock;
}

// False when another open file holds the lock. Every failure of flock counts as held.
bool tryLock(int handle) { return ::flock(handle, LOCK_EX | LOCK_NB) == 0; }

}  // namespace

AppInstanceLock::~AppInstanceLock() {
  if (handle_ >= 0) ::close(handle_);
}

// The descriptor is closed with the last shared pointer, so a caller that still keeps a copy keeps
// the lock.
void AppInstanceLock::releaseForTesting() { processLock().held.reset(); }

QFuture<std::shared_ptr<AppInstanceLock>> AppInstanceLock::acquire(const QString& folder,
                                                                   std::chrono::milliseconds timeout) {
  using Answer = std::shared_ptr<AppInstanceLock>;
  ProcessLock& process = processLock();
  if (process.held || process.acquiring) return QtFuture::makeReadyFuture(Answer());

  if (!QDir().mkpath(folder)) {
    return QtFuture::makeExceptionalFuture<Answer>(
        std::make_exception_ptr(std::runtime_error("Cannot create the data folder " + folder.toStdString())));
  }
  const QString path = QDir(folder).filePath(fileName());
  const int handle = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (handle < 0) {
    return QtFuture::makeExceptionalFuture<Answer>(std::make_exception_ptr(
        std::runtime_error("Cannot open " + path.toStdString() + ": " + std::strerror(errno))));
  }

  // Hands the descriptor to the lock object, whose destructor closes it. The copy in the process
  // record keeps the lock held even when the caller drops the answer.
  auto take = [path, handle] {
    auto lock = Answer(new AppInstanceLock(handle, path));
    processLock().held = lock;
    return lock;
  };
  if (tryLock(handle)) return QtFuture::makeReadyFuture(take());
  if (timeout <= std::chrono::milliseconds::zero()) {
    ::close(handle);
    return QtFuture::makeReadyFuture(Answer());
  }

  process.acquiring = true;
  auto promise = std::make_shared<QPromise<Answer>>();
  promise->start();
  QFuture<Answer> future = promise->future();
  auto stopwatch = std::make_shared<QElapsedTimer>();
  stopwatch->start();
  auto* timer = new QTimer;
  timer->setInterval(kRetryInterval);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, promise, stopwatch, handle, timeout, take] {
    Answer answer;
    if (tryLock(handle)) {
      answer = take();
    } else if (stopwatch->elapsed() < timeout.count()) {
      // The timer keeps running; with a time-out of 600 ms the ticks near 250 and 500 return here
      // and the one near 750 gives up.
      return;
    } else {
      ::close(handle);
    }
    timer->stop();
    timer->deleteLater();
    // Cleared before the answer is delivered, so code that runs on the future's completion can
    // call acquire() again after a time-out.
    processLock().acquiring = false;
    promise->addResult(answer);
    promise->finish();
  });
  timer->start();
  return future;
}

}  // namespace orvanta
