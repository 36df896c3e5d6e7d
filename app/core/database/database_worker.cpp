#include "core/database/database_worker.h"

namespace orvanta {

DatabaseWorker::DatabaseWorker() : thread_([this, abandoned = abandoned_] { loop(*abandoned); }) {}

DatabaseWorker::~DatabaseWorker() {
  if (isCurrentThread()) {
    // The thread cannot join itself; what is still queued is dropped with this object.
    abandoned_->store(true);
    thread_.detach();
    return;
  }
  stop();
}

bool DatabaseWorker::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

bool DatabaseWorker::isCurrentThread() const { return std::this_thread::get_id() == thread_.get_id(); }

void DatabaseWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable() && !isCurrentThread()) thread_.join();
}

void DatabaseWorker::loop(const std::atomic<bool>& abandoned) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;  // stopping, and everything queued has run
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    task = nullptr;  // may release the last owner of the database, and with it this worker
    if (abandoned.load()) return;
  }
}

}  // namespace orvanta
