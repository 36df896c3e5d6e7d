/*
 * Runs posted tasks one at a time, in posting order, on a helper thread. The queue, stop flag and
 * condition variable sit in a State shared by the object and the thread's loop, so the loop can
 * outlive the object. The loop ends once the flag is up and the queue is empty.
 */
#include "core/database/database_worker.h"

#include "core/utils/helper_thread.h"

namespace orvanta {

DatabaseWorker::DatabaseWorker() : state_(std::make_shared<State>()), thread_(startHelperThread([s = state_] { loop(s); })) {}

DatabaseWorker::~DatabaseWorker() { stop(); }

bool DatabaseWorker::post(std::function<void()> task) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return false;
    state_->tasks.push_back(std::move(task));
  }
  state_->wake.notify_one();
  return true;
}

bool DatabaseWorker::isCurrentThread() const { return std::this_thread::get_id() == thread_.get_id(); }

void DatabaseWorker::stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_one();
  if (!thread_.joinable()) return;
  if (!isCurrentThread()) {
    thread_.join();
    return;
  }
  // Stopped from one of our own tasks: run the rest now, while their owner still exists.
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->tasks.empty()) break;
      task = std::move(state_->tasks.front());
      state_->tasks.pop_front();
    }
    task();
  }
  // A thread cannot join itself. loop() holds its own State, so it then finds the queue empty,
  // with stopping set, and returns.
  thread_.detach();
}

void DatabaseWorker::loop(const std::shared_ptr<State>& state) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(state->mutex);
      state->wake.wait(lock, [&] { return state->stopping || !state->tasks.empty(); });
      if (state->tasks.empty()) return;  // stopping, and everything queued has run
      task = std::move(state->tasks.front());
      state->tasks.pop_front();
    }
    // Runs without the lock, so the task itself can call post().
    task();
  }
}

}  // namespace orvanta
