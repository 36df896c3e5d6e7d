#pragma once

#include <QFuture>
#include <QPromise>

#include "core/error/result.h"

#include <memory>
#include <type_traits>

namespace orvanta {

// A future a state holder answers once, with `fallback` when the holder closed before answering.
template <class T>
struct CubitAnswer {
  std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
  T fallback;

  explicit CubitAnswer(T fallbackValue = T()) : fallback(std::move(fallbackValue)) { promise->start(); }
  void finish(T value) const {
    if (promise->future().isFinished()) return;
    promise->addResult(std::move(value));
    promise->finish();
  }
  void finishFallback() const { finish(fallback); }
  [[nodiscard]] QFuture<T> future() const { return promise->future(); }
};

template <class F>
struct FutureValueOf;
template <class T>
struct FutureValueOf<QFuture<T>> {
  using type = T;
};

// A load of two reads, one after the other: `second(firstResult)` starts once the first read
// answered, and `apply(firstResult, secondResult)` publishes both. `watch` is the holder's own
// watch (a closed or destroyed holder skips its handlers). Answers true once `apply` ran, false
// when the holder went away before it could.
template <class Watch, class A, class Second, class Apply>
QFuture<bool> loadInTwoSteps(Watch watch, QFuture<Result<A>> first, Second second, Apply apply) {
  using SecondResult = typename FutureValueOf<std::invoke_result_t<Second&, const Result<A>&>>::type;
  CubitAnswer<bool> answer(false);
  auto handled = std::make_shared<bool>(false);
  (void)watch(std::move(first), [watch, second = std::move(second), apply = std::move(apply), answer,
                                 handled](Result<A> a) mutable {
    *handled = true;
    (void)watch(second(a), [apply, answer, a](SecondResult b) mutable {
      apply(a, std::move(b));
      answer.finish(true);
    }).then([answer] { answer.finishFallback(); });
  }).then([answer, handled] {
    if (!*handled) answer.finishFallback();
  });
  return answer.future();
}

}  // namespace orvanta
