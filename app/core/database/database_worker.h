#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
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
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orvanta
