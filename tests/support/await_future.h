#pragma once

#include <QFuture>
#include <QTest>

#include <gtest/gtest.h>

#include <type_traits>

namespace orvanta::testing {

// Waits for `future` while this thread's events run (its continuations and timers go on), and
// answers its result; a future still running after `timeoutMs` fails the test.
template <class T>
T await(QFuture<T> future, int timeoutMs = 30000) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs));
  if constexpr (!std::is_void_v<T>) return future.result();
}

}  // namespace orvanta::testing
