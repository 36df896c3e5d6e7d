/*
 * Carries the outcome of an operation as either a value or a Failure, so callers test which side
 * is held before they read it. The void form stores just an optional failure, and Future wraps
 * either form for asynchronous work.
 */
#pragma once

#include "core/error/failures.h"

#include <QFuture>

#include <optional>
#include <utility>
#include <variant>

namespace orvanta {

// Either a value or a Failure. Repositories and use cases return it; they never throw for
// expected trouble.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT

  [[nodiscard]] bool isOk() const { return state_.index() == 0; }
  [[nodiscard]] bool isFailure() const { return state_.index() == 1; }
  explicit operator bool() const { return isOk(); }

  // std::get throws std::bad_variant_access when the other side is held, so check isOk() before
  // value() and isFailure() before failure().
  [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
  [[nodiscard]] T& value() & { return std::get<0>(state_); }
  [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
  [[nodiscard]] const Failure& failure() const { return std::get<1>(state_); }

  [[nodiscard]] T valueOr(T fallback) const { return isOk() ? value() : std::move(fallback); }

  friend bool operator==(const Result& a, const Result& b) { return a.state_ == b.state_; }

 private:
  std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  // An empty failure_ means success, so a default-constructed result is ok.
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}  // NOLINT: implicit by design

  static Result ok() { return {}; }

  [[nodiscard]] bool isOk() const { return !failure_.has_value(); }
  [[nodiscard]] bool isFailure() const { return failure_.has_value(); }
  explicit operator bool() const { return isOk(); }
  // Valid only after isFailure(): dereferencing an empty optional is undefined behaviour, unlike
  // the throwing access of the general template.
  [[nodiscard]] const Failure& failure() const { return *failure_; }

  friend bool operator==(const Result& a, const Result& b) { return a.failure_ == b.failure_; }

 private:
  std::optional<Failure> failure_;
};

template <class T>
using Future = QFuture<Result<T>>;

}  // namespace orvanta
