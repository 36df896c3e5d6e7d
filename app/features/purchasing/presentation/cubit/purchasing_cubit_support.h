#pragma once

#include <QFuture>
#include <QPromise>

#include <memory>

namespace orvanta::purchasing_cubit {

// The promise behind a state holder's answer, shared by the steps of one operation. Dropped
// unfinished (the holder closed before answering) it cancels its future, which then counts as
// finished.
template <class T>
std::shared_ptr<QPromise<T>> startedAnswer() {
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  return promise;
}

template <class T, class V>
void answerWith(const std::shared_ptr<QPromise<T>>& promise, V&& value) {
  promise->addResult(std::forward<V>(value));
  promise->finish();
}

template <class T>
QFuture<T> answeredNow(T value) {
  return QtFuture::makeReadyFuture(std::move(value));
}

}  // namespace orvanta::purchasing_cubit
