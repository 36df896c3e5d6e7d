#include "core/database/database_worker.h"

namespace orvanta {

DatabaseWorker::DatabaseWorker()
    : queue_(std::make_shared<Queue>()), thread_([queue = queue_] { loop(queue); }), threadId_(thread_.get_id()) {}

DatabaseWorker::~DatabaseWorker() { stop(); }

bool DatabaseWorker::post(std::function<void()> task) {
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->stopping) return false;
    queue_->tasks.push_back(std::move(task));
  }
  queue_->wake.notify_one();
  return true;
}

bool DatabaseWorker::isCurrentThread() const { return std::this_thread::get_id() == threadId_; }

void DatabaseWorker::stop() {
  std::deque<std::function<void()>> dropped;
  const bool fromWorker = isCurrentThread();
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopping = true;
    // Tasks queued behind the one that stops the worker would outlive their owner.
    if (fromWorker) dropped.swap(queue_->tasks);
  }
  queue_->wake.notify_one();
  if (!thread_.joinable()) return;
  if (fromWorker) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void DatabaseWorker::loop(const std::shared_ptr<Queue>& queue) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(queue->mutex);
      queue->wake.wait(lock, [&] { return queue->stopping || !queue->tasks.empty(); });
      if (queue->tasks.empty()) return;  // stopping, and everything queued has run
      task = std::move(queue->tasks.front());
      queue->tasks.pop_front();
    }
    task();
  }
}

}  // namespace orvanta
