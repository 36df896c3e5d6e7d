#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace orvanta {

// One thread that runs posted tasks in order. The database's only connection lives on it.
class DatabaseWorker {
 public:
  DatabaseWorker();
  ~DatabaseWorker();
  DatabaseWorker(const DatabaseWorker&) = delete;
  DatabaseWorker& operator=(const DatabaseWorker&) = delete;

  // Queues a task; false when the worker is stopping and the task was not queued.
  bool post(std::function<void()> task);
  [[nodiscard]] bool isCurrentThread() const;
  // Runs what is queued, then ends the thread. Called at most once; the destructor calls it.
  void stop();

 private:
  void loop(const std::atomic<bool>& abandoned);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  // Set when a task of this thread destroyed the worker (its database lost its last owner
  // there): the thread then ends without touching the destroyed object.
  std::shared_ptr<std::atomic<bool>> abandoned_ = std::make_shared<std::atomic<bool>>(false);
  std::thread thread_;
};

}  // namespace orvanta
