#pragma once

#include <QFuture>
#include <QPromise>

#include <memory>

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

}  // namespace orvanta
