#pragma once

#include "core/error/exceptions.h"
#include "core/error/result.h"

#include <QFuture>

#include <type_traits>
#include <utility>

namespace orvanta {

// A future that is already finished with `result`.
template <class T>
Future<T> readyResult(Result<T> result) {
  return QtFuture::makeReadyFuture(std::move(result));
}

// Turns a plain future into a result future: the value, or the failure its exception maps to
// (failureFromException; programming errors are not mapped and fail the future).
template <class T>
Future<T> resultFromFuture(QFuture<T> future, QString unexpectedPrefix) {
  return future
      .then(QtFuture::Launch::Sync,
            [](QFuture<T> done) -> Result<T> {
              if constexpr (std::is_void_v<T>) {
                done.waitForFinished();  // rethrows a stored exception
                return Result<void>::ok();
              } else {
                return Result<T>(done.result());
              }
            })
      .onFailed([prefix = std::move(unexpectedPrefix)]() -> Result<T> {
        return failureFromException(std::current_exception(), prefix);
      });
}

// Runs `next(value)` once `future` holds a value and answers its future; a failure passes on
// without calling `next`. `next` runs on the thread that finished `future` (the database worker
// or a hashing thread), so it only starts more asynchronous work and never blocks.
namespace detail {
template <class A, class Next>
struct NextFutureOf {
  using type = std::invoke_result_t<Next, A>;
};
template <class Next>
struct NextFutureOf<void, Next> {
  using type = std::invoke_result_t<Next>;
};
}  // namespace detail

template <class A, class Next>
auto thenResult(Future<A> future, Next next) {
  using NextFuture = typename detail::NextFutureOf<A, Next>::type;
  return future
      .then(QtFuture::Launch::Sync,
            [next = std::move(next)](Result<A> result) mutable -> NextFuture {
              using B = typename std::decay_t<decltype(std::declval<NextFuture>().result())>;
              if (result.isFailure()) return readyResult(B(result.failure()));
              if constexpr (std::is_void_v<A>) {
                return next();
              } else {
                return next(std::move(result).value());
              }
            })
      .unwrap();
}

}  // namespace orvanta
