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
// The worker may be destroyed from one of its own tasks (the last owner of the database let go
// inside a continuation that ran on the worker). Then it runs what is still queued at once,
// detaches, and the thread ends after the current task; the queue lives in a state the thread
// shares, so nothing is touched after the worker object is gone.
class DatabaseWorker {
 public:
  DatabaseWorker();
  ~DatabaseWorker();
  DatabaseWorker(const DatabaseWorker&) = delete;
  DatabaseWorker& operator=(const DatabaseWorker&) = delete;

  // Queues a task; false when the worker is stopping and the task was not queued.
  bool post(std::function<void()> task);
  [[nodiscard]] bool isCurrentThread() const;
  // Runs what is queued, then ends the thread. The destructor calls it.
  void stop();

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
  };
  static void loop(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace orvanta
