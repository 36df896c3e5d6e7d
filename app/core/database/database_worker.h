#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace orvanta {

// One thread that runs posted tasks in order. The database's only connection lives on it.
//
// The worker may be destroyed by one of its own tasks (the last owner of the database let go on
// the worker). The thread then stops after that task, drops what is still queued, and ends on
// its own; its queue outlives the worker object for that.
class DatabaseWorker {
 public:
  DatabaseWorker();
  ~DatabaseWorker();
  DatabaseWorker(const DatabaseWorker&) = delete;
  DatabaseWorker& operator=(const DatabaseWorker&) = delete;

  // Queues a task; false when the worker is stopping and the task was not queued.
  bool post(std::function<void()> task);
  [[nodiscard]] bool isCurrentThread() const;
  // Runs what is queued, then ends the thread, waiting for it; from a task of the worker itself it
  // drops what is still queued and returns at once. Called at most once; the destructor calls it.
  void stop();

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
  };
  static void loop(const std::shared_ptr<Queue>& queue);

  std::shared_ptr<Queue> queue_;
  std::thread thread_;
  std::thread::id threadId_;
};

}  // namespace orvanta
