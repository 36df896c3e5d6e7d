#include "core/utils/helper_thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>

namespace orvanta {
namespace {

cpu_set_t processorsOf(pthread_t thread) {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(pthread_getaffinity_np(thread, sizeof set, &set), 0);
  return set;
}

// Runs the test body with the calling thread allowed `count` processors (fewer when the machine
// has fewer), then gives it back what it had.
class Processors {
 public:
  explicit Processors(int count) : before_(processorsOf(pthread_self())) {
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &narrowed);
        ++kept;
      }
    }
    EXPECT_EQ(pthread_setaffinity_np(pthread_self(), sizeof narrowed, &narrowed), 0);
    allowed_ = processorsOf(pthread_self());
  }
  ~Processors() { pthread_setaffinity_np(pthread_self(), sizeof before_, &before_); }
  [[nodiscard]] const cpu_set_t& allowed() const { return allowed_; }

 private:
  cpu_set_t before_;
  cpu_set_t allowed_;
};

// Whether the helper, once running, may use exactly what its creator may, on one processor and
// on several (where it was first sent away from its creator's).
TEST(HelperThread, RunsItsWorkAndEndsFreeToUseEveryProcessorItsCreatorMay) {
  for (const int count : {1, 2, 4}) {
    const Processors processors(count);
    cpu_set_t seen;
    CPU_ZERO(&seen);
    bool ran = false;
    std::thread helper = startHelperThread([&] {
      seen = processorsOf(pthread_self());
      ran = true;
    });
    helper.join();
    EXPECT_TRUE(ran) << count;
    EXPECT_TRUE(CPU_EQUAL(&seen, &processors.allowed())) << count << " processors";
  }
}

TEST(HelperThread, AWaitWithoutSleepingSeesTheHelperFinishOrGivesUpAtItsLimit) {
  const Processors processors(2);
  std::atomic<bool> done = false;
  std::thread helper = startHelperThread([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    done.store(true, std::memory_order_release);
  });
  const bool several = CPU_COUNT(&processors.allowed()) > 1;
  // On one processor it does not wait at all: the caller would only hold the helper back.
  EXPECT_EQ(awaitWithoutSleeping(done, std::chrono::seconds(10)), several);
  helper.join();
  EXPECT_TRUE(awaitWithoutSleeping(done, std::chrono::microseconds(0)));

  const std::atomic<bool> never = false;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(awaitWithoutSleeping(never, std::chrono::milliseconds(20)));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace
}  // namespace orvanta
