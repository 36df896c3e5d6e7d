#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <type_traits>
#include <utility>

namespace orvanta {

// Runs every backup and restore operation of the process one after another, in the order they
// were asked for, on one thread of its own: never on the user-interface thread, never two at a
// time. An operation that throws hands the error to its own caller only; the next one starts
// after it all the same. Operations are plain blocking work; one that needs the database waits
// for the database worker from this thread.
class BackupOperationLock {
 public:
  BackupOperationLock() {
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
  }
  ~BackupOperationLock() { pool_.waitForDone(); }
  BackupOperationLock(const BackupOperationLock&) = delete;
  BackupOperationLock& operator=(const BackupOperationLock&) = delete;

  // The operation's exception reaches the future unchanged (not wrapped).
  template <class Work>
  auto run(Work&& work) -> QFuture<std::invoke_result_t<std::decay_t<Work>>> {
    using R = std::invoke_result_t<std::decay_t<Work>>;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> future = promise->future();
    pool_.start([promise, work = std::forward<Work>(work)]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          work();
        } else {
          promise->addResult(work());
        }
      } catch (...) {
        promise->setException(std::current_exception());
      }
      promise->finish();
    });
    return future;
  }

  // Waits until every queued operation has finished (tests and shutdown).
  void waitForIdle() { pool_.waitForDone(); }

 private:
  QThreadPool pool_;
};

}  // namespace orvanta
