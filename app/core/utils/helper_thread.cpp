/*
 * Starts a helper thread away from the caller's processor and lets a caller spin briefly for a
 * flag that such a thread sets. Both parts depend on the calling thread's affinity mask.
 */
#include "core/utils/helper_thread.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <memory>

namespace orvanta {

namespace {

bool severalProcessors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1;
}

}  // namespace

bool awaitWithoutSleeping(const std::atomic<bool>& done, std::chrono::microseconds limit) {
  if (done.load(std::memory_order_acquire)) return true;
  if (!severalProcessors()) return false;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::yield();
  }
  return true;
}

std::thread startHelperThread(std::function<void()> work) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const bool known = sched_getaffinity(0, sizeof allowed, &allowed) == 0;
  cpu_set_t elsewhere = allowed;
  const int here = sched_getcpu();
  if (here >= 0 && here < CPU_SETSIZE) CPU_CLR(here, &elsewhere);
  // With a single allowed processor the set is now empty, which cannot serve as an affinity mask,
  // so the thread starts without one.
  if (!known || here < 0 || CPU_COUNT(&elsewhere) == 0) return std::thread(std::move(work));

  // The thread frees itself to every processor only after it was sent elsewhere, so that its
  // wider mask is never overwritten by the narrower one.
  auto sent = std::make_shared<std::atomic<bool>>(false);
  // The flag is shared because this function may return while the new thread is still reading it.
  std::thread thread([allowed, sent, work = std::move(work)] {
    while (!sent->load(std::memory_order_acquire)) sched_yield();
    pthread_setaffinity_np(pthread_self(), sizeof allowed, &allowed);
    work();
  });
  pthread_setaffinity_np(thread.native_handle(), sizeof elsewhere, &elsewhere);
  // Set whatever the call above returned, as the thread would otherwise spin forever and never run
  // its work.
  sent->store(true, std::memory_order_release);
  return thread;
}

}  // namespace orvanta
